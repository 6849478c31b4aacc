// SPDX-License-Identifier: MIT
#include "app/linux/SessionBus.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vellmark {

namespace {

// /dev/null is never a socket, so nothing can answer here. The D-Bus
// library has no address that says "no bus"; it starts one only when the
// variable is unset and the user's bus socket is missing.
constexpr char kNoBus[] = "unix:path=/dev/null";

// The user's bus as the D-Bus library looks for it: a socket at
// $XDG_RUNTIME_DIR/bus owned by this user.
bool UserBusIsThere() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return false;
    const std::string path = std::string(runtime) + "/bus";
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace

void GoWithoutAMissingSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if ((address != nullptr && *address != '\0') || UserBusIsThere())
        return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
}

} // namespace vellmark

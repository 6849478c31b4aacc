// SPDX-License-Identifier: MIT
#include "platform/wayland/WaylandSocket.h"

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vellmark::wayland {

// Works out the compositor's socket path from the environment, and probes a path by connecting to
// it. The two functions share no state, and the environment is read anew on each call.
std::optional<std::string> CompositorSocketPath() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display == nullptr || *display == '\0')
        return std::nullopt;
    if (*display == '/')
        return std::string(display);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return std::nullopt;
    // As the compositor and its clients make it, a doubled slash included.
    return std::string(runtime) + '/' + display;
}

bool CompositorListens(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path is refused too, so that the zeroed address always leaves a
    // closing NUL after the copy: with Linux's 108 bytes, 107 is the longest that passes.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace vellmark::wayland

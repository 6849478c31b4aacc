// SPDX-License-Identifier: MIT
#include "platform/x11/WindowProcess.h"

#include "platform/x11/WindowProperties.h"
#include "platform/x11/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>
#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>

namespace vellmark::x11 {

namespace {

// A WM_CLIENT_MACHINE value longer than this counts as absent, so the PID claimed beside it is not
// taken.
constexpr long kHostNameBytes = 256;

// Whatever does not fit a positive PID becomes 0, the callers' value for unknown: a claimed
// 4294967295 gives 0, where a bare cast would give -1.
std::int32_t AsPid(long long value) {
    return value > 0 && value <= std::numeric_limits<std::int32_t>::max()
               ? static_cast<std::int32_t>(value)
               : 0;
}

std::string ThisHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // One byte less than the buffer is offered, so the last zero stays and the name ends even if
    // it was cut short.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

class ClientIds {
public:
    // Runs on each way out of ServerKnownPid, so the list that Xlib allocated is released on the
    // early returns too.
    ~ClientIds() { XResClientIdsDestroy(count, values); }
    long count = 0;
    XResClientIdValue* values = nullptr;
};

} // namespace

std::int32_t ServerKnownPid(Display* display, Window window) {
    XErrorTrap trap(display);
    XResClientIdSpec query{window, XRES_CLIENT_ID_PID_MASK};
    ClientIds ids;
    if (XResQueryClientIds(display, 1, &query, &ids.count, &ids.values) != Success || !ids.values)
        return 0;
    for (long i = 0; i < ids.count; ++i) {
        if (XResGetClientIdType(&ids.values[i]) == XRES_CLIENT_ID_PID)
            return AsPid(XResGetClientPid(&ids.values[i]));
    }
    return 0;
}

std::int32_t ClaimedLocalPid(Display* display, Window window, const WindowAtoms& atoms) {
    const auto machine = ReadText8(display, window, atoms.wmClientMachine,
                                   {XA_STRING, atoms.utf8String}, kHostNameBytes);
    const std::string host = ThisHostName();
    // A PID means something only on the host that gave it out, so the names must match exactly:
    // "box" and "box.lan" do not.
    if (!machine || host.empty() || *machine != host)
        return 0;
    const auto pid = ReadSingleValue32(display, window, atoms.netWmPid, XA_CARDINAL);
    return pid ? AsPid(*pid) : 0;
}

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
// The window services of the system seam on KDE Plasma's KWin (Wayland),
// through KWin's scripting over the session bus: the Wayland-native
// windows, their owning process as KWin reports it, whether each is a
// dialog of another, and the close request, as KWin's own close box would
// ask. Windows that XWayland draws are left to the X11 services. Without
// $WAYLAND_DISPLAY, or without org.kde.KWin on the session bus, there are
// none; a KWin that does not answer in time gives none either.
#pragma once

#include "platform/Handles.h"
#include "platform/WindowServices.h"
#include "platform/linux/SessionBusCalls.h"
#include "platform/wayland/CallSnapshot.h"
#include "platform/wayland/CompositorPids.h"
#include "platform/wayland/KWinScripts.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellmark::wayland {

// A window handle of these services is a number of their own with this bit
// set: X window IDs keep their top three bits clear, sway's handles have
// the top bit set and this one clear.
inline constexpr std::uintptr_t kKWinWindowTag = 0x40000000U;
bool IsKWinWindow(WindowHandle window);

struct KWinWindow {
    std::uint32_t number = 0;
    std::string id;
    // The PID that KWin reports for the window's client; 0 for none.
    std::int32_t pid = 0;
    std::string resourceClass;
    bool transient = false;
    // The id of the window this one is a dialog of; "" when not known.
    std::string parent;
    bool closeable = false;
    bool visible = false;
};

// The Wayland-native windows of a listing script's answer, in its order;
// entries whose fields are of the wrong type or whose id is not a UUID
// are left out. Nothing when the answer is not a JSON array.
std::optional<std::vector<KWinWindow>> WaylandWindowsOf(std::string_view answer);

class KWinWindowServices final : public WindowServices {
public:
    // isClient: as for sway, with KWin's Wayland socket.
    explicit KWinWindowServices(ClientCheck isClient);

    bool Gives(WindowHandle window) const override { return IsKWinWindow(window); }
    // Each member answers the seam operation of the same name (System.h),
    // for the handles of these services.
    void EnumWindows(const std::function<bool(WindowHandle)>& callback) override;
    // The thread ID is the owning process's ID, or 1 when that is unknown;
    // 0 when the window is gone. KWin's PID is taken only for the process
    // that holds a connection to KWin's Wayland socket, and, when this
    // program is itself a client of KWin, only once KWin has reported this
    // program's own window under this program's PID.
    std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) override;
    // kGwlHwndParent: for a dialog of another window (KWin's "transient"),
    // that window's handle, or the tag alone where it is not listed: never
    // 0. Else 0.
    std::intptr_t GetWindowLong(WindowHandle window, int index) override;
    // kWmClose: KWin asks the window to close, while it is there and
    // closeable. false for other messages and for windows that are gone.
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    bool IsWindowVisible(WindowHandle window) override;
    // The window's resource class; "" when it has none.
    std::string GetClassName(WindowHandle window) override;

private:
    struct Snapshot {
        linux_backend::SessionBus bus;
        KWinPeer kwin;
        std::vector<KWinWindow> windows;
        CompositorPids pids;
    };
    // The windows as the outermost call of the moment sees them.
    class Call;

    std::optional<Snapshot> Fetch();
    const KWinWindow* Find(WindowHandle window) const;
    std::int32_t TrustedPid(const KWinWindow& window);

    ClientCheck isClient_;
    CallSnapshot<Snapshot> snapshot_;
    ScriptBook scripts_;
    // The number of each window of the latest snapshot, by its id: a number
    // is given once and never to another window.
    std::map<std::string, std::uint32_t> numbers_;
    std::uint32_t nextNumber_ = 1;
    // The KWin connection that was seen to report this program's own
    // window under this program's PID.
    std::string trustedKWin_;
};

} // namespace vellmark::wayland

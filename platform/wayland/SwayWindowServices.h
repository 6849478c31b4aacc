// SPDX-License-Identifier: MIT
// The window services of the system seam on sway and other compositors
// that speak its IPC protocol: the Wayland-native windows, their owning
// process as the compositor reports it, and the close request. Windows
// that XWayland draws are left to the X11 services, so that no window is
// listed, or asked to close, twice. Without $SWAYSOCK there are none.
#pragma once

#include "platform/Deadline.h"
#include "platform/Handles.h"
#include "platform/WindowServices.h"
#include "platform/wayland/CallSnapshot.h"
#include "platform/wayland/CompositorPids.h"
#include "platform/wayland/SwayViews.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellmark::wayland {

// A window handle of these services is the compositor's container ID with
// this bit set: X window IDs keep their top three bits clear, so the two
// never meet.
inline constexpr std::uintptr_t kDesktopWindowTag = 0x80000000U;
bool IsDesktopWindow(WindowHandle window);

class SwayWindowServices final : public WindowServices {
public:
    // The compositor that $SWAYSOCK names at the time of each call; the
    // given socket path instead, where one is given (an empty one: none).
    explicit SwayWindowServices(ClientCheck isClient,
                                std::optional<std::string> socketPath = std::nullopt);

    bool Gives(WindowHandle window) const override { return IsDesktopWindow(window); }
    // Each member answers the seam operation of the same name (System.h),
    // for the handles of these services.
    void EnumWindows(const std::function<bool(WindowHandle)>& callback) override;
    // The thread ID is the owning process's ID, or 1 when that is unknown;
    // 0 when the window is gone. The PID that the compositor reports is
    // taken only for a process that holds a connection to the compositor's
    // socket, and, when this program is itself a client of the compositor,
    // only once the compositor has reported this program's own window
    // under this program's PID.
    std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) override;
    // kGwlHwndParent: the compositor does not tell which window is a dialog
    // of another. A window that a process showed after this program asked
    // it to close is its answer to the request (a save prompt, say): it
    // counts as owned by the window that was asked, so that a later ending
    // leaves it for the user. Every other window, and other indexes: 0.
    std::intptr_t GetWindowLong(WindowHandle window, int index) override;
    // kWmClose: the compositor asks the window to close, as its own close
    // box would. false for other messages and for windows that are gone.
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    bool IsWindowVisible(WindowHandle window) override;
    // The window's application ID; "" when it has none.
    std::string GetClassName(WindowHandle window) override;

    // The compositor's IPC socket that the calls go to: the given one, or
    // $SWAYSOCK; "" when there is none (this is not sway's session).
    std::string SocketPath() const;

private:
    struct Snapshot {
        std::string socket;
        // Every request of the outermost call is answered by then, or the
        // compositor counts as not answering for the rest of the call.
        Deadline deadline;
        bool missed = false;
        std::vector<SwayView> views;
        CompositorPids pids;
    };
    // The views as the outermost call of the moment sees them: an
    // enumeration's callback works on the enumeration's own.
    class Call;

    std::optional<Snapshot> Fetch(Deadline deadline) const;
    const SwayView* Find(WindowHandle window) const;
    std::int32_t TrustedPid(const SwayView& view);

    // A process that was asked to close through one of its windows: the
    // newest view of the compositor when it was asked. Container IDs only
    // grow, so a view of the process with a greater one came later.
    struct Asked {
        std::string socket;
        std::int32_t pid = 0;
        std::int64_t askedConId = 0;
        std::int64_t newestConId = 0;
    };
    void ForgetTheGone();
    void NoteAsked(const SwayView& view);
    const Asked* AskedBefore(const SwayView& view);

    ClientCheck isClient_;
    std::optional<std::string> socketPath_;
    CallSnapshot<Snapshot> snapshot_;
    // The socket of the compositor that was seen to report this program's
    // own window under this program's PID.
    std::string trustedSocket_;
    std::vector<Asked> asked_;
};

} // namespace vellmark::wayland

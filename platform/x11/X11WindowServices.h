// SPDX-License-Identifier: MIT
// The window services of the system seam on an X server: top-level client
// windows, their owning process, owner, visibility and class, and the
// polite close request. Without a display there are no windows; a window
// that has gone gives the neutral results.
#pragma once

#include "platform/Handles.h"
#include "platform/WindowServices.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vellmark::x11 {

class ClientProcesses;
class DisplayConnection;

// Each member answers the seam operation of the same name (System.h). Not
// for use from more than one thread.
class X11WindowServices final : public WindowServices {
public:
    // The display that $DISPLAY names at the time of each call. clients
    // tells whose each client connection is (WindowOwners.h); without it no
    // window is any process's.
    explicit X11WindowServices(ClientProcesses* clients);
    // The named display; an empty name means no display.
    X11WindowServices(std::string displayName, ClientProcesses* clients);
    ~X11WindowServices();
    X11WindowServices(const X11WindowServices&) = delete;
    X11WindowServices& operator=(const X11WindowServices&) = delete;

    // A handle's value is an X window ID: top three bits clear, not 0.
    bool Gives(WindowHandle window) const override;
    // The client windows of the top-level windows, unmapped ones included;
    // a window handle's value is the X window ID.
    void EnumWindows(const std::function<bool(WindowHandle)>& callback) override;
    // X has no threads per window: the thread ID is the owning process's
    // ID, or 1 when that is unknown; 0 when the window does not exist.
    // processID gets the owning process's ID, 0 when unknown. Inside an
    // enumeration's callback, for a window it listed, the answer comes from
    // the look the enumeration took, without asking the server.
    std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) override;
    // kGwlHwndParent: the window that WM_TRANSIENT_FOR names, 0 for none.
    // Every other index gives 0.
    std::intptr_t GetWindowLong(WindowHandle window, int index) override;
    // kWmClose: a WM_DELETE_WINDOW request, sent only to a window that
    // takes part in that protocol. false for other windows and messages.
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    // Mapped, and so are all its ancestors.
    bool IsWindowVisible(WindowHandle window) override;
    // The class part of WM_CLASS; "" when absent.
    std::string GetClassName(WindowHandle window) override;

    // Whether the connection works, as the latest call left it.
    bool Reachable() const;

private:
    class Call;
    struct Look;

    std::unique_ptr<DisplayConnection> connection_;
    ClientProcesses* clients_;
    // The look of the enumeration under way, if any.
    Look* look_ = nullptr;
    // Calls made from inside an enumeration's callback do not reconnect.
    int callDepth_ = 0;
};

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
// The window services of the X displays this program asks on: the one
// $DISPLAY names, and each local display it was told a process to be ended
// is connected to, so that a client of another display (a second server,
// XWayland when this program was started without $DISPLAY) is asked on the
// display it uses. A window handle names its display: for $DISPLAY's it is
// the X window ID, for the n-th other display n * 2^32 plus the ID.
#pragma once

#include "platform/WindowServices.h"
#include "platform/x11/X11WindowServices.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::x11 {

class ClientProcesses;

class X11Displays final : public WindowServices {
public:
    // clients: as for X11WindowServices.
    explicit X11Displays(ClientProcesses* clients);

    // Lists the display that the local listener named name ("/path" or
    // "@abstract" of an X server's socket, /tmp/.X11-unix/XN) serves from
    // the next enumeration on; nothing for another name.
    void Include(std::string_view listenerName);

    bool Gives(WindowHandle window) const override;
    // Every display's in turn, $DISPLAY's first. A display that could not
    // be reached is left out for a few seconds.
    void EnumWindows(const std::function<bool(WindowHandle)>& callback) override;
    std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) override;
    // The owner is a window of the same display.
    std::intptr_t GetWindowLong(WindowHandle window, int index) override;
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    bool IsWindowVisible(WindowHandle window) override;
    std::string GetClassName(WindowHandle window) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Display {
        std::string name; // ":N"; "" for the one of $DISPLAY
        std::unique_ptr<X11WindowServices> services;
        // A display that could not be reached is tried again only then,
        // so that a server that refuses this user is not asked each time.
        Clock::time_point retryAt{};
    };
    struct Routed {
        X11WindowServices* services = nullptr;
        WindowHandle window; // the X window ID
        std::uint64_t slot = 0;
    };

    Routed Route(WindowHandle window) const;

    ClientProcesses* clients_;
    // Slot 0 is $DISPLAY's; a slot keeps its display for this object's life.
    std::vector<Display> displays_;
};

} // namespace vellmark::x11

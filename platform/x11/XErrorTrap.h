// SPDX-License-Identifier: MIT
// Catches the X errors of one display for a scope instead of letting
// Xlib's default handlers end the program.
#pragma once

#include <X11/Xlib.h>

namespace vellmark::x11 {

// While a trap is alive, protocol errors on its display are recorded in the
// trap, and an I/O error on it (the server went away) returns to Xlib, which
// then calls the display's exit handler (DisplayConnection marks itself
// lost there). Errors on other displays go to the handlers that were
// installed before. Xlib's handlers are process-wide, so traps are for the
// one thread that uses the display; they nest.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits until the server has handled every request sent so far; true if
    // any request since the trap was set failed.
    bool Failed();
    // For a trap around XCloseDisplay: the display is gone, and the trap
    // must not touch it when it ends.
    void ForgetClosedDisplay() { display_ = nullptr; }

private:
    static int OnError(Display* display, XErrorEvent* event);
    static int OnIoError(Display* display);
    static XErrorTrap* TrapFor(Display* display);
    static XErrorTrap* Outermost();

    Display* display_;
    XErrorTrap* outer_;
    XErrorHandler previousErrorHandler_;
    XIOErrorHandler previousIoErrorHandler_;
    bool failed_ = false;
};

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
#include "platform/x11/XErrorTrap.h"

namespace vellmark::x11 {

namespace {

// The innermost live trap. Xlib keeps one error handler per process, so the
// handlers need this to find the trap an error belongs to.
XErrorTrap* innermostTrap = nullptr;

} // namespace

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), outer_(innermostTrap), previousErrorHandler_(XSetErrorHandler(OnError)),
      previousIoErrorHandler_(XSetIOErrorHandler(OnIoError)) {
    innermostTrap = this;
}

XErrorTrap::~XErrorTrap() {
    // Requests whose outcome is not known yet could fail after the handlers
    // are restored; wait for them first. Requests with replies are known.
    if (display_ && NextRequest(display_) - 1 > LastKnownRequestProcessed(display_))
        XSync(display_, False);
    innermostTrap = outer_;
    XSetIOErrorHandler(previousIoErrorHandler_);
    XSetErrorHandler(previousErrorHandler_);
}

bool XErrorTrap::Failed() {
    if (display_)
        XSync(display_, False);
    return failed_;
}

XErrorTrap* XErrorTrap::TrapFor(Display* display) {
    for (XErrorTrap* trap = innermostTrap; trap; trap = trap->outer_) {
        if (trap->display_ == display)
            return trap;
    }
    return nullptr;
}

// Its handlers are the ones that were there before any trap.
XErrorTrap* XErrorTrap::Outermost() {
    XErrorTrap* trap = innermostTrap;
    while (trap && trap->outer_)
        trap = trap->outer_;
    return trap;
}

int XErrorTrap::OnError(Display* display, XErrorEvent* event) {
    if (XErrorTrap* trap = TrapFor(display)) {
        trap->failed_ = true;
        return 0;
    }
    const XErrorTrap* outermost = Outermost();
    return outermost && outermost->previousErrorHandler_
               ? outermost->previousErrorHandler_(display, event)
               : 0;
}

int XErrorTrap::OnIoError(Display* display) {
    if (XErrorTrap* trap = TrapFor(display)) {
        trap->failed_ = true;
        return 0;
    }
    const XErrorTrap* outermost = Outermost();
    return outermost && outermost->previousIoErrorHandler_
               ? outermost->previousIoErrorHandler_(display)
               : 0;
}

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
// The top-level windows of a display and the client windows inside them.
#pragma once

#include <X11/Xlib.h>
#include <vector>

namespace vellmark::x11 {

// The children of a window, bottom of the stack first; none on error.
std::vector<Window> ChildWindows(Display* display, Window window);

// The children of the root windows of every screen, top of the stack first.
std::vector<Window> TopLevelWindows(Display* display);

// The window that a client made and that a window manager may have framed:
// the top-level itself or the nearest descendant with WM_STATE; the
// top-level when there is none. The search goes a few levels deep and looks
// at a bounded number of windows, whatever a client builds.
Window ClientWindowOf(Display* display, Window topLevel, Atom wmState);

} // namespace vellmark::x11

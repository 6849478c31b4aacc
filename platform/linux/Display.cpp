// SPDX-License-Identifier: MIT
#include "platform/Display.h"

#include "platform/wayland/WaylandSocket.h"

#include <X11/Xlib.h>

namespace vellmark {

// Opens the default X display, closing it only if the open succeeded, and reports whether a
// Wayland compositor listens, false without a socket path.
DisplayConnection::DisplayConnection() : display_(XOpenDisplay(nullptr)) {}

DisplayConnection::~DisplayConnection() {
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

bool WaylandCompositorListens() {
    const auto path = wayland::CompositorSocketPath();
    return path && wayland::CompositorListens(*path);
}

} // namespace vellmark

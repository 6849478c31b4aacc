// SPDX-License-Identifier: MIT
#include "platform/Display.h"

#include <X11/Xlib.h>

namespace vellmark {

DisplayConnection::DisplayConnection() : display_(XOpenDisplay(nullptr)) {}

DisplayConnection::~DisplayConnection() {
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
#include "platform/Display.h"

#include <X11/Xlib.h>
#include <memory>

namespace vellmark {

bool CanOpenDisplay() {
    const std::unique_ptr<::Display, int (*)(::Display*)> display(XOpenDisplay(nullptr),
                                                                  XCloseDisplay);
    return display != nullptr;
}

} // namespace vellmark

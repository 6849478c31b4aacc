// SPDX-License-Identifier: MIT
// The window services of one display system (an X server, a Wayland
// desktop): the window operations of the system seam (System.h) for the
// windows it gives, so that a backend composes several behind one seam.
#pragma once

#include "platform/Handles.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vellmark {

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Whether the handle is of the kind these services give out; the
    // operations below are asked only of the services that give it.
    virtual bool Gives(WindowHandle window) const = 0;

    // Each answers the seam operation of the same name.
    virtual void EnumWindows(const std::function<bool(WindowHandle)>& callback) = 0;
    virtual std::uint32_t GetWindowThreadProcessId(WindowHandle window,
                                                   std::int32_t* processID) = 0;
    virtual std::intptr_t GetWindowLong(WindowHandle window, int index) = 0;
    virtual bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) = 0;
    virtual bool IsWindowVisible(WindowHandle window) = 0;
    virtual std::string GetClassName(WindowHandle window) = 0;
};

} // namespace vellmark

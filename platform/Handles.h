// SPDX-License-Identifier: MIT
// Opaque system handles as small value types; 0 means none.
#pragma once

#include <cstdint>

namespace vellmark {

template <class Tag> struct HandleOf {
    std::uintptr_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(HandleOf, HandleOf) = default;
};

// A process handle is the backend's: a HANDLE value on Windows, an entry of
// the backend's handle table on Linux.
using ProcessHandle = HandleOf<struct ProcessHandleTag>;
// A window handle is the system's: an HWND value on Windows, an X window ID
// on Linux.
using WindowHandle = HandleOf<struct WindowHandleTag>;
// An icon handle is the windowing toolkit's: an HICON value on Windows; on
// Linux a number that the Qt windows give out for an icon they registered.
using IconHandle = HandleOf<struct IconHandleTag>;

// A module handle is the module's base address in its process; 0 names
// the executable.
using ModuleHandle = std::uintptr_t;

} // namespace vellmark

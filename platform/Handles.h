// Opaque system handles as small value types; 0 means none.
#pragma once

#include <cstdint>

namespace vellmark {

template <class Tag> struct HandleOf {
    std::uintptr_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(HandleOf, HandleOf) = default;
};

using ProcessHandle = HandleOf<struct ProcessHandleTag>;
using WindowHandle = HandleOf<struct WindowHandleTag>;
using IconHandle = HandleOf<struct IconHandleTag>;

// A module handle is the module's base address in its process; 0 names
// the executable.
using ModuleHandle = std::uintptr_t;

} // namespace vellmark

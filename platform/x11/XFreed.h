// SPDX-License-Identifier: MIT
// Memory that Xlib hands out and XFree gives back.
#pragma once

#include <X11/Xlib.h>
#include <memory>

namespace vellmark::x11 {

struct XFreeDeleter {
    void operator()(void* data) const {
        if (data)
            XFree(data);
    }
};

template <class T> using XFreed = std::unique_ptr<T, XFreeDeleter>;

} // namespace vellmark::x11

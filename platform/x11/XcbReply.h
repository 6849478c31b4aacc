// SPDX-License-Identifier: MIT
// Replies and errors that xcb hands out and free() gives back.
#pragma once

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace vellmark::x11 {

struct FreeDeleter {
    void operator()(void* data) const { std::free(data); }
};

template <class T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

} // namespace vellmark::x11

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

// The reply of a cookie, its error (if any) dropped: a request on a window
// that has gone meanwhile answers nothing.
template <class T, class Cookie>
XcbReply<T> Collect(xcb_connection_t* connection, Cookie cookie,
                    T* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<T> result(reply(connection, cookie, &error));
    std::free(error);
    return result;
}

} // namespace vellmark::x11

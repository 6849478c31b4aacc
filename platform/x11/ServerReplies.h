// SPDX-License-Identifier: MIT
// The replies of one X connection, each waited for only until the deadline
// of the call under way. Once the server has missed it, or the connection
// failed, nothing more is waited for: every later reply is nothing at once,
// and the connection is left for its owner to drop, since replies of
// requests already sent may still come.
#pragma once

#include "platform/Deadline.h"
#include "platform/x11/XcbReply.h"

#include <cstddef>
#include <xcb/xcb.h>

namespace vellmark::x11 {

class ServerReplies {
public:
    // A server whose process runs is waited for a while past the deadline
    // (Patience).
    ServerReplies(xcb_connection_t* connection, Deadline deadline)
        : connection_(connection), patience_(deadline) {}

    xcb_connection_t* Connection() const { return connection_; }
    // Neither missed a deadline nor failed.
    bool Answering() const;
    // Whether the server missed the deadline (rather than the connection
    // failing).
    bool Missed() const { return missed_; }

    // The reply to a request sent on the connection; nothing when it failed
    // (a window that has gone meanwhile, say), when the connection did, or
    // when the server did not answer in time. reply only tells the type.
    template <class T, class Cookie>
    XcbReply<T> Collect(Cookie cookie,
                        T* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
        static_cast<void>(reply);
        return XcbReply<T>(static_cast<T*>(Await(cookie.sequence)));
    }
    // For a checked request without a reply: whether the server carried it
    // out without an error, as known by the deadline.
    bool Succeeded(xcb_void_cookie_t cookie);

    // How many requests with replies go to the server before their replies
    // are collected: a server that stops meanwhile holds no more than this
    // much unread, far below what fills a socket's buffer and would block
    // the sending.
    static constexpr std::size_t kBatch = 512;

private:
    // The reply to the request of that sequence number, or nullptr; its
    // error, if any, is dropped.
    void* Await(unsigned int sequence);

    xcb_connection_t* connection_;
    Patience patience_;
    bool missed_ = false;
};

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
#include "platform/x11/ServerReplies.h"

#include "platform/PeerProcess.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <xcb/xcbext.h>

namespace vellmark::x11 {

bool ServerReplies::Answering() const {
    return !missed_ && xcb_connection_has_error(connection_) == 0;
}

void* ServerReplies::Await(unsigned int sequence) {
    if (!Answering())
        return nullptr;
    // Requests stay in xcb's buffer until flushed; the flush writes at
    // most a batch, which the socket takes without waiting.
    if (xcb_flush(connection_) <= 0)
        return nullptr;
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Reads what has come without waiting for more.
        if (xcb_poll_for_reply(connection_, sequence, &reply, &error) != 0) {
            std::free(error);
            return reply;
        }
        if (xcb_connection_has_error(connection_) != 0)
            return nullptr;
        const int fd = xcb_get_file_descriptor(connection_);
        pollfd item{fd, POLLIN, 0};
        const int ready = ::poll(&item, 1, patience_.MillisecondsLeft());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && patience_.Stretch([fd] { return PeerProcessRuns(fd); }))
            continue;
        if (ready <= 0) {
            missed_ = true;
            return nullptr;
        }
    }
}

bool ServerReplies::Succeeded(xcb_void_cookie_t cookie) {
    // A request with a reply after it: once that reply is in, the server
    // has handled the one before, and its error, if any, is in too.
    const auto barrier = xcb_get_input_focus(connection_);
    if (!Collect(barrier, xcb_get_input_focus_reply))
        return false;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection_, cookie.sequence, &reply, &error) == 0)
        return false;
    std::free(reply);
    const bool failed = error != nullptr;
    std::free(error);
    return !failed;
}

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
#include "platform/x11/DisplayConnection.h"

#include "platform/x11/ServerProbe.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <xcb/res.h>

namespace vellmark::x11 {

namespace {

constexpr std::array<std::string_view, 3> kAtomNames{"WM_STATE", "WM_PROTOCOLS",
                                                     "WM_DELETE_WINDOW"};

// X-Resource 1.2 tells the PIDs of the clients.
bool TellsClientPids(const xcb_res_query_version_reply_t& version) {
    return version.server_major > 1 || (version.server_major == 1 && version.server_minor >= 2);
}

} // namespace

DisplayConnection::DisplayConnection(std::optional<std::string> displayName,
                                     ClientProcesses* clients)
    : displayName_(std::move(displayName)), clients_(clients) {}

DisplayConnection::~DisplayConnection() = default;

ServerReplies* DisplayConnection::Acquire(Deadline deadline) {
    const std::string wanted = WantedName();
    // A connection whose server missed a deadline may still have replies
    // on the way: reading on after them is not worth it.
    if (connection_ && (!replies_ || !replies_->Answering() || wanted != openedName_))
        Drop();
    if (!connection_) {
        Open(wanted, deadline);
        return Current();
    }
    // Nothing here asks for events, but every client gets some (keyboard
    // mapping changes): they are not kept.
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection_.get())}) {
    }
    replies_.emplace(connection_.get(), deadline);
    return Current();
}

ServerReplies* DisplayConnection::Current() {
    return replies_ && replies_->Answering() ? &*replies_ : nullptr;
}

std::string DisplayConnection::WantedName() const {
    if (displayName_)
        return *displayName_;
    const char* variable = std::getenv("DISPLAY");
    return variable ? variable : "";
}

void DisplayConnection::Drop() {
    replies_.reset();
    connection_.reset();
    listener_.clear();
    atoms_ = {};
    hasClientPids_ = false;
}

void DisplayConnection::Open(const std::string& name, Deadline deadline) {
    Drop();
    openedName_ = name;
    // The setup of xcb's own connection would wait without end on a server
    // that does not answer: the probe makes sure it answers.
    if (name.empty() || !ServerAnswersSetup(name, deadline))
        return;
    connection_.reset(xcb_connect(name.c_str(), nullptr));
    if (xcb_connection_has_error(connection_.get()) != 0) {
        Drop();
        return;
    }
    replies_.emplace(connection_.get(), deadline);
    if (!ReadServerFacts()) {
        Drop();
        return;
    }
    if (clients_)
        listener_ = clients_->ListenerOf(xcb_get_file_descriptor(connection_.get()));
}

bool DisplayConnection::ReadServerFacts() {
    xcb_connection_t* connection = connection_.get();
    std::array<xcb_intern_atom_cookie_t, kAtomNames.size()> cookies{};
    for (std::size_t i = 0; i < kAtomNames.size(); ++i)
        cookies[i] = xcb_intern_atom(
            connection, 0, static_cast<std::uint16_t>(kAtomNames[i].size()), kAtomNames[i].data());
    // xcb asks whether the server has the extension and waits for the
    // answer, without a deadline, at the first use of it: asked here, with
    // a request after it whose reply is awaited, the answer is in before
    // that.
    xcb_prefetch_extension_data(connection, &xcb_res_id);
    const auto barrier = xcb_get_input_focus(connection);

    std::array<xcb_atom_t, kAtomNames.size()> atoms{};
    for (std::size_t i = 0; i < kAtomNames.size(); ++i) {
        const auto reply = replies_->Collect(cookies[i], xcb_intern_atom_reply);
        if (!reply)
            return false;
        atoms[i] = reply->atom;
    }
    if (!replies_->Collect(barrier, xcb_get_input_focus_reply))
        return false;
    atoms_ = {atoms[0], atoms[1], atoms[2]};

    const xcb_query_extension_reply_t* resources = xcb_get_extension_data(connection, &xcb_res_id);
    if (resources && resources->present) {
        const auto version =
            replies_->Collect(xcb_res_query_version(connection, 1, 2), xcb_res_query_version_reply);
        hasClientPids_ = version && TellsClientPids(*version);
    }
    return replies_->Answering();
}

} // namespace vellmark::x11

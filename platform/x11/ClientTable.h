// SPDX-License-Identifier: MIT
// The server's clients as one look at the X-Resource extension shows them:
// which client made a window (each client makes its resources in a range
// of IDs the server gave it, and the server refuses any other), and the PID
// the server saw each client connect from, in the server's own PID
// namespace. TCP clients have no PID.
#pragma once

#include "platform/x11/ServerReplies.h"

#include <cstdint>
#include <unordered_map>
#include <vector>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace vellmark::x11 {

class ClientTable {
public:
    // The two requests of a look, sent without waiting for their replies.
    struct Pending {
        xcb_res_query_clients_cookie_t clients{};
        xcb_res_query_client_ids_cookie_t ids{};
    };
    static Pending Ask(xcb_connection_t* connection);
    // The look from the replies; an empty table when they failed or did
    // not come in time.
    static ClientTable Collect(ServerReplies& replies, Pending pending);

    // The PID the server reports for the client that made the resource;
    // 0 when it reports none or knows no such client.
    std::int32_t PidOf(std::uint32_t resource) const;
    // Each PID the server reports, with how many clients it reports it for.
    const std::unordered_map<std::int32_t, int>& ClientsOfPid() const { return clientsOfPid_; }

private:
    // Resource base to PID (0 for none).
    std::unordered_map<std::uint32_t, std::int32_t> pidOfBase_;
    // The ID masks of the clients; servers give one to all.
    std::vector<std::uint32_t> masks_;
    std::unordered_map<std::int32_t, int> clientsOfPid_;
};

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
#include "platform/x11/ClientTable.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vellmark::x11 {

ClientTable::Pending ClientTable::Ask(xcb_connection_t* connection) {
    // Client None: every client's PID.
    const xcb_res_client_id_spec_t everyClient{XCB_NONE, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    // Both requests go out before either reply is awaited, so a look costs one round trip rather
    // than two.
    return {xcb_res_query_clients(connection),
            xcb_res_query_client_ids(connection, 1, &everyClient)};
}

ClientTable ClientTable::Collect(ServerReplies& replies, Pending pending) {
    ClientTable table;
    const auto clients = replies.Collect(pending.clients, xcb_res_query_clients_reply);
    const auto ids = replies.Collect(pending.ids, xcb_res_query_client_ids_reply);
    if (!clients || !ids)
        return table;
    const xcb_res_client_t* client = xcb_res_query_clients_clients(clients.get());
    const int clientCount = xcb_res_query_clients_clients_length(clients.get());
    for (int i = 0; i < clientCount; ++i) {
        table.pidOfBase_.emplace(client[i].resource_base, 0);
        if (std::find(table.masks_.begin(), table.masks_.end(), client[i].resource_mask) ==
            table.masks_.end())
            table.masks_.push_back(client[i].resource_mask);
    }
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        const xcb_res_client_id_value_t& value = *it.data;
        if (value.spec.mask != XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID ||
            xcb_res_client_id_value_value_length(&value) != 1)
            continue;
        std::uint32_t raw = 0;
        std::memcpy(&raw, xcb_res_client_id_value_value(&value), sizeof raw);
        const auto client = table.pidOfBase_.find(value.spec.client);
        if (client == table.pidOfBase_.end() || client->second != 0 || raw == 0 ||
            raw > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            continue;
        client->second = static_cast<std::int32_t>(raw);
        ++table.clientsOfPid_[client->second];
    }
    return table;
}

std::int32_t ClientTable::PidOf(std::uint32_t resource) const {
    for (const std::uint32_t mask : masks_) {
        // Clearing the mask bits leaves the client's base: with mask 0x001FFFFF, resource
        // 0x02600007 gives 0x02600000.
        const auto client = pidOfBase_.find(resource & ~mask);
        if (client != pidOfBase_.end())
            return client->second;
    }
    return 0;
}

} // namespace vellmark::x11

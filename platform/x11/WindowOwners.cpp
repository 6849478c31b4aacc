// SPDX-License-Identifier: MIT
#include "platform/x11/WindowOwners.h"

#include <unistd.h>

namespace vellmark::x11 {

WindowOwners::WindowOwners(ClientTable table, std::uint32_t ownBase,
                           std::span<const ListenerSocket> listener, ClientProcesses* clients)
    : table_(std::move(table)), listener_(listener.begin(), listener.end()) {
    // A server whose PIDs are not ours (another PID namespace, a proxy in
    // between) reports this very connection under another PID.
    if (clients && !listener.empty() && table_.PidOf(ownBase) == ::getpid())
        clients_ = clients;
}

std::int32_t WindowOwners::OwnerOf(std::uint32_t window) {
    if (!clients_)
        return 0;
    const std::int32_t pid = table_.PidOf(window);
    if (pid == 0)
        return 0;
    if (!holders_)
        holders_ = clients_->Holders(listener_, table_.ClientsOfPid());
    return holders_->contains(pid) ? pid : 0;
}

} // namespace vellmark::x11

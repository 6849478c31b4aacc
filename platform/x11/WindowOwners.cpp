// SPDX-License-Identifier: MIT
#include "platform/x11/WindowOwners.h"

#include <unistd.h>

namespace vellmark::x11 {

WindowOwners::WindowOwners(ClientTable table, std::uint32_t ownBase,
                           std::span<const std::string> names, ClientProcesses* clients)
    : table_(std::move(table)), names_(names.begin(), names.end()) {
    // A server whose PIDs are not ours (another PID namespace, a proxy in
    // between) reports this very connection under another PID.
    if (clients && !names.empty() && table_.PidOf(ownBase) == ::getpid())
        clients_ = clients;
}

std::int32_t WindowOwners::OwnerOf(std::uint32_t window) {
    if (!clients_)
        return 0;
    const std::int32_t pid = table_.PidOf(window);
    if (pid == 0)
        return 0;
    auto known = holds_.find(pid);
    if (known == holds_.end()) {
        const int held = clients_->ConnectionsHeldBy(pid, names_);
        known = holds_.emplace(pid, held > 0 && table_.ClientsWithPid(pid) <= held).first;
    }
    return known->second ? pid : 0;
}

} // namespace vellmark::x11

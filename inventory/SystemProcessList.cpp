// SPDX-License-Identifier: MIT
#include "inventory/SystemProcessList.h"

#include <algorithm>

namespace vellmark {

// Takes the system's process list at most once per object and answers lookups by ID from a copy
// sorted by it. Find calls Read itself, and a failed read is remembered and not tried again.
bool SystemProcessList::Read() {
    if (tried_)
        return read_;
    tried_ = true;
    read_ = CurrentSystem().QuerySystemProcessList(processes_);
    if (!read_)
        processes_.clear();
    std::stable_sort(processes_.begin(), processes_.end(),
                     [](const ListedProcess& a, const ListedProcess& b) { return a.pid < b.pid; });
    return read_;
}

const ListedProcess* SystemProcessList::Find(std::int32_t pid) {
    if (!Read())
        return nullptr;
    // The search gives the first ID not below pid: with 4 and 9 listed, 7 lands on 9 and yields
    // null.
    const auto found = std::lower_bound(
        processes_.begin(), processes_.end(), pid,
        [](const ListedProcess& listed, std::int32_t id) { return listed.pid < id; });
    return found != processes_.end() && found->pid == pid ? &*found : nullptr;
}

} // namespace vellmark

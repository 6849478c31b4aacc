// SPDX-License-Identifier: MIT
#include "platform/linux/HandleTable.h"

namespace vellmark::linux_backend {

const ModuleList& HeldProcess::Modules() const {
    static const ModuleList none;
    return modules ? *modules : none;
}

HeldProcess* HandleTable::FindProcess(std::int32_t pid) {
    const auto found = processes_.find(pid);
    return found == processes_.end() ? nullptr : &found->second;
}

std::uintptr_t HandleTable::Add(HeldProcess process, std::uint32_t granted) {
    const std::int32_t pid = process.pid;
    auto [it, inserted] = processes_.try_emplace(pid, std::move(process));
    if (inserted && it->second.directory)
        ++directories_;
    return AddOn(it->second, granted);
}

std::uintptr_t HandleTable::AddOn(HeldProcess& process, std::uint32_t granted) {
    const std::uintptr_t value = next_;
    next_ += 4;
    handles_.emplace(value, HandleEntry{process.pid, granted, &process});
    ++process.handleCount;
    process.grantedUnion |= granted;
    return value;
}

const HandleEntry* HandleTable::Find(std::uintptr_t value) const {
    const auto found = handles_.find(value);
    return found == handles_.end() ? nullptr : &found->second;
}

std::optional<std::int32_t> HandleTable::Remove(std::uintptr_t value) {
    const auto found = handles_.find(value);
    if (found == handles_.end())
        return std::nullopt;
    const std::int32_t pid = found->second.pid;
    handles_.erase(found);
    const auto process = processes_.find(pid);
    if (process == processes_.end() || --process->second.handleCount > 0)
        return std::nullopt;
    if (process->second.directory)
        --directories_;
    processes_.erase(process);
    return pid;
}

void HandleTable::Compact() {
    handles_.rehash(0);
    processes_.rehash(0);
}

} // namespace vellmark::linux_backend

/*
 * Keeps one module list per PID and hands it out only while the signature and executable path
 * stored with it still match. An entry that no longer matches stays until Store overwrites it or
 * KeepOnly drops its PID.
 */
#include "platform/linux/ModuleCache.h"

#include <algorithm>
#include <utility>

namespace vellmark::linux_backend {

ModuleSignature SignatureOf(std::uint64_t startTime, const ProcStatus& status) {
    return {startTime, status.vmSize, status.vmExe, status.vmLib};
}

std::shared_ptr<const ModuleList> ModuleCache::Find(std::int32_t pid,
                                                    const ModuleSignature& signature,
                                                    std::string_view exePath) const {
    const auto found = entries_.find(pid);
    if (found == entries_.end() || !(found->second.signature == signature) ||
        found->second.exePath != exePath)
        return nullptr;
    return found->second.modules;
}

void ModuleCache::Store(std::int32_t pid, const ModuleSignature& signature,
                        std::string_view exePath, std::shared_ptr<const ModuleList> modules) {
    Entry& entry = entries_[pid];
    entry.signature = signature;
    entry.exePath.assign(exePath);
    // Callers still holding the replaced list keep it alive through their own pointers.
    entry.modules = std::move(modules);
}

void ModuleCache::KeepOnly(std::span<const std::int32_t> sortedIds) {
    // Binary search needs ascending ids; unsorted ones are still matched, by a slower linear
    // search per entry. An empty span counts as sorted and drops every entry.
    const bool sorted = std::is_sorted(sortedIds.begin(), sortedIds.end());
    std::erase_if(entries_, [&](const auto& item) {
        return sorted
                   ? !std::binary_search(sortedIds.begin(), sortedIds.end(), item.first)
                   : std::find(sortedIds.begin(), sortedIds.end(), item.first) == sortedIds.end();
    });
}

} // namespace vellmark::linux_backend

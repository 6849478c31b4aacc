// Module lists of processes read before, so that a refresh does not read
// every process's maps anew. A list serves while the process (PID and
// start time), its executable and the sizes of its executable and library
// code and of its address space are unchanged: loading or unloading a
// library changes them.
#pragma once

#include "platform/linux/ProcMaps.h"
#include "platform/linux/ProcStatus.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellmark::linux_backend {

struct ModuleSignature {
    std::uint64_t startTime = 0;
    std::int64_t vmSize = 0;
    std::int64_t vmExe = 0;
    std::int64_t vmLib = 0;
    friend bool operator==(const ModuleSignature&, const ModuleSignature&) = default;
};

ModuleSignature SignatureOf(std::uint64_t startTime, const ProcStatus& status);

class ModuleCache {
public:
    // The list, shared; null when none serves.
    std::shared_ptr<const ModuleList> Find(std::int32_t pid, const ModuleSignature& signature,
                                           std::string_view exePath) const;
    void Store(std::int32_t pid, const ModuleSignature& signature, std::string_view exePath,
               std::shared_ptr<const ModuleList> modules);
    // Drops the lists of processes that are no longer listed (ids sorted).
    void KeepOnly(std::span<const std::int32_t> sortedIds);
    // Gives back the room of entries that have gone.
    void Compact() { entries_.rehash(0); }

private:
    struct Entry {
        ModuleSignature signature;
        std::string exePath;
        std::shared_ptr<const ModuleList> modules;
    };
    std::unordered_map<std::int32_t, Entry> entries_;
};

} // namespace vellmark::linux_backend

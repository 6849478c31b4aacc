// SPDX-License-Identifier: MIT
// The fields of /proc/PID/status that the backend uses. Sizes are in
// bytes; a line that is missing (kernel threads and zombies have no Vm
// lines) leaves its field 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace vellmark::linux_backend {

struct ProcStatus {
    // The kernel's IDs are 32-bit: a number beyond that counts as garbled.
    std::int32_t tgid = 0;
    // Threads of the thread group that have not been released, the main
    // thread among them even once it has exited; 0 when not read.
    std::int32_t threads = 0;
    bool hasTgid = false;
    bool hasUid = false;
    bool hasGid = false;
    // Whether its permitted capabilities (CapPrm) hold CAP_SETUID, in its
    // own user namespace; also where the line is missing or garbled.
    bool setuidPermitted = true;
    std::uint32_t uid[4] = {}; // real, effective, saved, file system
    std::uint32_t gid[4] = {};
    std::int64_t vmPeak = 0;
    std::int64_t vmSize = 0;
    std::int64_t vmLck = 0;
    std::int64_t vmHwm = 0;
    std::int64_t vmRss = 0;
    std::int64_t vmData = 0;
    std::int64_t vmExe = 0;
    std::int64_t vmLib = 0;
    std::int64_t vmStk = 0;
    std::int64_t vmPte = 0;
    std::int64_t vmSwap = 0;
};

// Never fails: what cannot be read stays at its default.
ProcStatus ParseProcStatus(std::string_view text);

} // namespace vellmark::linux_backend

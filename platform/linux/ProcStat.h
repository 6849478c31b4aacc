// SPDX-License-Identifier: MIT
// The fields of /proc/PID/stat that the backend uses. The name sits in
// parentheses and may itself hold spaces and parentheses, so the fields
// are counted from the last ')'.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellmark::linux_backend {

// The kernel's flag for a kernel thread (PF_KTHREAD).
inline constexpr std::uint64_t kKernelThreadFlag = 0x00200000;

struct ProcStat {
    std::string_view comm; // points into the parsed text
    char state = '?';
    std::int64_t ppid = 0;
    std::uint64_t flags = 0;
    std::uint64_t minorFaults = 0;
    std::uint64_t majorFaults = 0;
    std::int64_t nice = 0;       // -20..19
    std::uint64_t startTime = 0; // clock ticks after boot
    std::uint64_t virtualSize = 0;
    std::int64_t residentPages = 0;
    // Where the code and the stack of the running image lie: a new image
    // (exec) gets new ones. 0 where the kernel does not show them to this
    // reader or the text ends before them.
    std::uint64_t startCode = 0;
    std::uint64_t endCode = 0;
    std::uint64_t startStack = 0;

    bool IsKernelThread() const { return (flags & kKernelThreadFlag) != 0; }
    bool IsZombie() const { return state == 'Z' || state == 'X'; }
};

// Empty for a garbled or truncated text.
std::optional<ProcStat> ParseProcStat(std::string_view text);

} // namespace vellmark::linux_backend

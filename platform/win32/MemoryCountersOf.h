// SPDX-License-Identifier: MIT
// The seam's memory counters from either record the system fills with
// them: the process status call's PROCESS_MEMORY_COUNTERS and the process
// list's entries, whose counters have the same names.
#pragma once

#include "platform/System.h"

#include <cstdint>

namespace vellmark::win32_backend {

template <class SystemCounters> MemoryCounters MemoryCountersOf(const SystemCounters& found) {
    const auto size = [](auto value) { return static_cast<std::int64_t>(value); };
    MemoryCounters counters;
    counters.PageFaultCount = found.PageFaultCount;
    counters.PeakWorkingSetSize = size(found.PeakWorkingSetSize);
    counters.WorkingSetSize = size(found.WorkingSetSize);
    counters.QuotaPeakPagedPoolUsage = size(found.QuotaPeakPagedPoolUsage);
    counters.QuotaPagedPoolUsage = size(found.QuotaPagedPoolUsage);
    counters.QuotaPeakNonPagedPoolUsage = size(found.QuotaPeakNonPagedPoolUsage);
    counters.QuotaNonPagedPoolUsage = size(found.QuotaNonPagedPoolUsage);
    counters.PageFileUsage = size(found.PagefileUsage);
    counters.PeakPageFileUsage = size(found.PeakPagefileUsage);
    return counters;
}

} // namespace vellmark::win32_backend

// SPDX-License-Identifier: MIT
#include "platform/linux/MemoryCounterMapping.h"

#include <algorithm>

namespace vellmark::linux_backend {

// Each counter, from where, and why:
// - PageFaultCount: stat minflt + majflt, every fault, served from memory
//   or not.
// - WorkingSetSize: status VmRSS, resident memory.
// - PeakWorkingSetSize: status VmHWM, the kernel's peak of resident memory.
// - PageFileUsage: status VmData + VmStk, private writable memory, what the
//   kernel charges as committed.
// - PeakPageFileUsage: status VmPeak, the only peak of virtual size kept;
//   never below PageFileUsage.
// - QuotaPagedPoolUsage and its peak: status VmPTE, kernel memory held for
//   the process (no peak is kept: the current value).
// - QuotaNonPagedPoolUsage and its peak: status VmLck, memory locked in
//   RAM, never paged (the current value).
// Kernel threads and zombies have no Vm lines: their sizes read 0.
MemoryCounters CountersFrom(const ProcStatus& status, const ProcStat& stat) {
    MemoryCounters counters;
    const auto faults = stat.minorFaults + stat.majorFaults;
    counters.PageFaultCount = static_cast<std::int64_t>(
        std::min<std::uint64_t>(faults, static_cast<std::uint64_t>(INT64_MAX)));
    counters.WorkingSetSize = status.vmRss;
    counters.PeakWorkingSetSize = std::max(status.vmHwm, status.vmRss);
    counters.PageFileUsage = status.vmData + status.vmStk;
    counters.PeakPageFileUsage = std::max(status.vmPeak, counters.PageFileUsage);
    counters.QuotaPagedPoolUsage = status.vmPte;
    counters.QuotaPeakPagedPoolUsage = status.vmPte;
    counters.QuotaNonPagedPoolUsage = status.vmLck;
    counters.QuotaPeakNonPagedPoolUsage = status.vmLck;
    return counters;
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
// The process memory counters from what the kernel keeps per process.
#pragma once

#include "platform/System.h"
#include "platform/linux/ProcStat.h"
#include "platform/linux/ProcStatus.h"

namespace vellmark::linux_backend {

MemoryCounters CountersFrom(const ProcStatus& status, const ProcStat& stat);

} // namespace vellmark::linux_backend

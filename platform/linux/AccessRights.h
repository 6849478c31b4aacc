// SPDX-License-Identifier: MIT
// Which process rights an access mask asks for, and the checks that show
// whether the kernel grants them to this program.
#pragma once

#include "platform/linux/ProcStatus.h"
#include "platform/linux/UniqueFd.h"

#include <cstdint>

namespace vellmark::linux_backend {

inline constexpr std::uint32_t kQueryLimited = 0x1000;

struct AskedRights {
    bool query = false;  // /proc/PID readable
    bool vmRead = false; // ptrace-read access: the maps file opens
    bool signal = false; // terminate: kill() is allowed
    // Synchronize asks for nothing beyond the process being there: anyone
    // who sees a process may wait on its pidfd, as the kernel allows.
    bool renice = false; // set information: setpriority() is allowed
    // The rights a handle keeps: the checkable bits of the mask. Bits that
    // nothing here checks (the rest of all-access) are dropped, so an
    // all-access open of a process we fully control succeeds.
    std::uint32_t granted = 0;
};

AskedRights RightsAskedBy(std::uint32_t access);

// errno of the probe, 0 when allowed.
// The maps file open for reading where the kernel allows it.
UniqueFd ProbeVmRead(int procDirFd, int& error);
int ProbeSignal(std::int32_t pid);
int ProbeRenice(const ProcStatus& target, std::uint32_t ourEffectiveUid);

} // namespace vellmark::linux_backend

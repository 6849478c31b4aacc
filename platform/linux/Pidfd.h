// SPDX-License-Identifier: MIT
// Process file descriptors: a descriptor that names one process for as
// long as it is open, whatever happens to its PID.
#pragma once

#include "platform/linux/UniqueFd.h"

#include <cstdint>

namespace vellmark::linux_backend {

// errno is set when the descriptor is not valid.
UniqueFd OpenPidfd(std::int32_t pid);
// 0, or -1 with errno set.
int SendSignal(int pidfd, int signal);
// Whether a pidfd call failed because the system gives no pidfds here (a
// kernel without them, a system-call filter, a tool that does not know
// the calls) rather than because of the process: the caller then does
// without.
bool PidfdsRefused(int error);

// The kernel's lifelong number of the process that a pidfd names: its
// inode on pidfs, which no other process gets while the system runs (a
// start time in clock ticks can be shared by two processes that one PID
// named within one tick). 0 where pidfds have no such number (kernels
// before 6.9) or the pidfd is not valid.
std::uint64_t ProcessIdentity(int pidfd);
// The same for the process that has the PID now; 0 when there is none.
std::uint64_t ProcessIdentityOf(std::int32_t pid);

} // namespace vellmark::linux_backend

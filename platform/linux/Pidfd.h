// SPDX-License-Identifier: MIT
// Process file descriptors: a descriptor that names one process for as
// long as it is open, whatever happens to its PID.
#pragma once

#include "platform/linux/UniqueFd.h"

#include <cstdint>

namespace vellmark::linux_backend {

// errno is set when the descriptor is not valid.
UniqueFd OpenPidfd(std::int32_t pid);
int SendSignal(int pidfd, int signal);

// The kernel's lifelong number of the process that a pidfd names: its
// inode on pidfs, which no other process gets while the system runs (a
// start time in clock ticks can be shared by two processes that one PID
// named within one tick). 0 where pidfds have no such number (kernels
// before 6.9) or the pidfd is not valid.
std::uint64_t ProcessIdentity(int pidfd);
// The same for the process that has the PID now; 0 when there is none.
std::uint64_t ProcessIdentityOf(std::int32_t pid);

} // namespace vellmark::linux_backend

// Process file descriptors: a descriptor that names one process for as
// long as it is open, whatever happens to its PID.
#pragma once

#include "platform/linux/UniqueFd.h"

#include <cstdint>

namespace vellmark::linux_backend {

// errno is set when the descriptor is not valid.
UniqueFd OpenPidfd(std::int32_t pid);
int SendSignal(int pidfd, int signal);

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
// The soft limit of open descriptors, raised to the hard one: a program
// that keeps a file open for each of thousands of processes needs more
// than the usual 1,024.
#pragma once

#include <optional>
#include <sys/resource.h>

namespace vellmark::linux_backend {

// Raises the soft limit to the hard one; gives the limit as it was
// before, nothing where it cannot be read.
std::optional<rlimit> RaiseDescriptorLimit();

} // namespace vellmark::linux_backend

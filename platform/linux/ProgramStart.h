// SPDX-License-Identifier: MIT
// Starting a program as a child, without a shell, with a clean signal
// state and the descriptor limit it is to run under.
#pragma once

#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace vellmark::linux_backend {

// Starts arguments[0], searched in PATH where it names no folder, with
// the arguments; no signal blocked and every signal at its default in the
// child; where descriptorLimit is given, the child runs under it from its
// first instruction. The child's PID, or -1 with the errno of the failed
// start (nothing then runs).
pid_t StartProgram(const std::vector<std::string>& arguments,
                   const std::optional<rlimit>& descriptorLimit, int& error);

} // namespace vellmark::linux_backend

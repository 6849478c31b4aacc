// SPDX-License-Identifier: MIT
// Test scenarios that run in a forked child, or as process 1 of a PID
// namespace of their own, where a test may hand a PID out again on purpose
// without disturbing any other process on the machine.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace vellmark::testing {

// Runs body in a forked child and gives what it returned: "" when all went
// well, a text starting with "skip: " for a test that cannot run here, or
// what failed. The child leaves by _exit, so nothing of the test runs twice.
std::string RunForked(const std::function<std::string()>& body);

// Runs body as process 1 of a new PID namespace with a /proc of its own;
// "skip: ..." where the system refuses one. Needs root.
std::string RunInPidNamespace(const std::function<std::string()>& body);
// Makes the namespace's next new process get pid; false if refused.
bool GiveNextPid(pid_t pid);

// Runs scenario in a PID namespace of its own and expects it to report
// nothing; skips the test where it needs root or the system refuses.
void ExpectCleanInPidNamespace(const std::function<std::string()>& scenario);

} // namespace vellmark::testing

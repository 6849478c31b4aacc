// SPDX-License-Identifier: MIT
// A running WindowClient (clients/WindowClient.cpp) on a given display,
// started by the test and ended by its PID.
#pragma once

#include "tests/support/ClientProcess.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vellmark::testing {

inline constexpr int kMainWindowClosed = 40;
inline constexpr int kOwnedWindowClosed = 41;

class WindowClientProcess {
public:
    // Starts the client and waits for its "ready" line; throws
    // std::runtime_error if it does not get there.
    WindowClientProcess(const std::string& displayName, const std::vector<std::string>& options);
    WindowClientProcess(const WindowClientProcess&) = delete;
    WindowClientProcess& operator=(const WindowClientProcess&) = delete;

    pid_t Pid() const { return process_.Pid(); }
    unsigned long MainWindow() const { return windows_.at(0); }
    unsigned long OwnedWindow() const { return windows_.at(1); }

    // The next line the client prints; "" if none comes in a generous time.
    std::string NextLine() { return process_.NextLine(); }
    // The exit status once the client has exited; nothing if it was killed
    // or is still running after a generous time.
    std::optional<int> AwaitExit() { return process_.AwaitExit(); }
    bool IsRunning() { return process_.IsRunning(); }

private:
    ClientProcess process_;
    std::vector<unsigned long> windows_;
};

} // namespace vellmark::testing

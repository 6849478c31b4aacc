// SPDX-License-Identifier: MIT
// A program that a test starts with its own environment and whose
// standard output it reads line by line; killed and reaped by its PID when
// the object goes, unless it has exited.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vellmark::testing {

class ClientProcess {
public:
    // environment: the variables to set or replace in ours ("NAME=value")
    // and those to drop ("NAME" alone).
    ClientProcess(const std::string& path, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment);
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits for a line with this text; false if the output ends first or
    // none comes in a generous time.
    bool AwaitLine(const std::string& line);
    // Every line printed so far, without waiting.
    const std::vector<std::string>& LinesSoFar();
    // The first line not yet taken by NextLine, waiting for it; "" if the
    // output ends first or none comes in a generous time.
    std::string NextLine();
    // The exit status once it has exited within the time; nothing while it
    // runs or when it was killed by a signal. Reaps it.
    std::optional<int> AwaitExit(int timeoutMs = 20000);
    bool KilledBy(int signal) const;
    bool IsRunning();

private:
    // Reads what is there, waiting up to timeoutMs for more.
    bool ReadMore(int timeoutMs);

    pid_t pid_ = 0;
    bool reaped_ = false;
    int status_ = 0;
    int output_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
    std::size_t taken_ = 0;
};

} // namespace vellmark::testing

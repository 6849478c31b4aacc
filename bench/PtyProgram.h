// SPDX-License-Identifier: MIT
// A program run as people run it in a terminal: on a pseudo-terminal of
// its own (80 x 24), whose output a thread of ours reads and drops, as a
// terminal would draw it. Killed and reaped when the object goes.
#pragma once

#include "Measure.h"

#include <optional>
#include <pty.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vellmark::bench {

class PtyProgram {
public:
    explicit PtyProgram(std::vector<const char*> argv) {
        argv.push_back(nullptr);
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        int terminal = -1;
        const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
        if (pid == 0) {
            ::setenv("TERM", "xterm", 1);
            ::execvp(argv[0], const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        if (pid < 0)
            return;
        program_.emplace(pid);
        terminal_ = terminal;
        reader_ = std::thread([terminal] {
            char discarded[4096];
            while (::read(terminal, discarded, sizeof discarded) > 0) {
            }
        });
    }
    ~PtyProgram() { End(); }
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;
    pid_t Pid() const { return program_ ? program_->Pid() : -1; }
    void End() {
        if (program_)
            program_->End();
        // The read fails once the other side has gone.
        if (reader_.joinable())
            reader_.join();
        if (terminal_ >= 0)
            ::close(terminal_);
        terminal_ = -1;
    }

private:
    std::optional<Started> program_;
    int terminal_ = -1;
    std::thread reader_;
};

} // namespace vellmark::bench

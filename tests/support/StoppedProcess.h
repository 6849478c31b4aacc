// SPDX-License-Identifier: MIT
// A process of the test's own (a display server, say) stopped by SIGSTOP
// for a scope: it neither answers nor takes connections until it goes on
// again, by SIGCONT, at Resume or when the scope ends.
#pragma once

#include "tests/support/Await.h"
#include "tests/support/ProcText.h"

#include <csignal>
#include <string>
#include <sys/types.h>

namespace vellmark::testing {

class StoppedProcess {
public:
    // Returns once the kernel shows the process stopped.
    explicit StoppedProcess(pid_t pid) : pid_(pid) {
        ::kill(pid_, SIGSTOP);
        stopped_ = Await([this] { return State() == 'T'; });
    }
    ~StoppedProcess() { Resume(); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

    bool Stopped() const { return stopped_; }
    void Resume() {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
        pid_ = 0;
    }

private:
    // The state letter of /proc/PID/stat, after the command's parenthesis.
    char State() const {
        const std::string stat = ReadVanishingFile("/proc/" + std::to_string(pid_) + "/stat");
        const auto end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
    }

    pid_t pid_;
    bool stopped_ = false;
};

} // namespace vellmark::testing

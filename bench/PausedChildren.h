// SPDX-License-Identifier: MIT
// Children that do nothing but wait, started by fork: all killed and
// reaped by End or when the group goes, and each dies with this program.
#pragma once

#include "Measure.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vellmark::bench {

class PausedChildren {
public:
    explicit PausedChildren(int count) {
        const pid_t parent = ::getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                // The parent may have gone before the signal was asked for.
                // (Not "the parent is 1": the benchmark may be the first
                // process of a PID namespace of its own.)
                if (::getppid() != parent)
                    ::_exit(0);
                for (;;)
                    ::pause();
            }
            if (pid < 0)
                break;
            pids_.push_back(pid);
        }
    }
    ~PausedChildren() { End(); }
    PausedChildren(const PausedChildren&) = delete;
    PausedChildren& operator=(const PausedChildren&) = delete;
    std::size_t Count() const { return pids_.size(); }
    void End() {
        for (const pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
        pids_.clear();
    }

private:
    std::vector<pid_t> pids_;
};

// As many paused children as bring the processes to about total, given
// the time to reach pause().
class PausedChildrenUpTo : public PausedChildren {
public:
    explicit PausedChildrenUpTo(int total) : PausedChildren(ExtraFor(total)) { ::usleep(200000); }
};

} // namespace vellmark::bench

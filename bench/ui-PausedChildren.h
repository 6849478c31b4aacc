// Children that do nothing but wait, started by fork and ended by their
// PIDs when the group goes.
#pragma once

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vellmark::bench {

class PausedChildren {
public:
    explicit PausedChildren(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (;;)
                    ::pause();
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~PausedChildren() {
        for (const pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
    }
    PausedChildren(const PausedChildren&) = delete;
    PausedChildren& operator=(const PausedChildren&) = delete;
    std::size_t Count() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

} // namespace vellmark::bench

// Measures a refresh of the process collection against ps listing the
// same processes: about 1,000 paused children of our own, the median of
// several runs of each.
#include "inventory/CProcesses.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChildren = 1000;
constexpr int kRuns = 9;

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; with 9
// values, index 4 is the fifth smallest, and an even count gives the upper of the middle two.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Returns the child's process ID, which the caller has to wait for, or -1 when the start failed.
// argv is a copy because the terminating null pointer is added to it here.
pid_t Spawn(const char* path, std::vector<const char*> argv, bool discardOutput) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (discardOutput)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error =
        posix_spawnp(&pid, path, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The time covers starting ps, its whole run and its exit, since the clock is read only after
// waitpid returns.
double TimePs() {
    const auto start = Clock::now();
    const pid_t pid = Spawn("ps", {"ps", "-e", "-o", "pid,rss,comm"}, true);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    // The paused child: this very program, started with "pause".
    if (argc > 1 && std::string(argv[1]) == "pause") {
        for (;;)
            pause();
    }
    std::vector<pid_t> children;
    for (int i = 0; i < kChildren; ++i) {
        // The link is resolved in the new child, which is still this program until the exec, so it
        // works whatever argv[0] or the working directory is.
        const pid_t pid = Spawn("/proc/self/exe", {argv[0], "pause"}, false);
        if (pid > 0)
            children.push_back(pid);
    }
    usleep(200000); // let them reach pause()

    vellmark::CProcesses processes;
    std::vector<double> refresh;
    // No warm-up round comes first; a slow first refresh is one value of nine and cannot set the
    // median alone.
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        processes.Refresh();
        refresh.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::vector<double> ps;
    for (int run = 0; run < kRuns; ++run)
        ps.push_back(TimePs());

    const double refreshMs = Median(refresh);
    const double psMs = Median(ps);
    std::printf("processes on the machine:     %d (%zu children of ours)\n", processes.Count(),
                children.size());
    std::printf("CProcesses::Refresh (median): %8.2f ms\n", refreshMs);
    std::printf("ps -e -o pid,rss,comm (median): %6.2f ms\n", psMs);
    // Below 1 the refresh is the faster: 5 ms against 20 ms gives 0.25.
    std::printf("ratio Refresh / ps:           %8.2f\n", refreshMs / psMs);

    // All are signalled before the first wait, so they end side by side. None has been waited for
    // until now, so each ID still belongs to its child.
    for (const pid_t pid : children)
        kill(pid, SIGKILL);
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return 0;
}

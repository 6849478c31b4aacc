// SPDX-License-Identifier: MIT
// Churns processes: starts RATE short-lived children a second (fork and
// exec of /bin/sleep, each living 0.1 to 3.0 s, so that some live across a
// refresh of a lister and some begin and end between two) and reaps each
// as it ends. Every child is this program's own and dies with it. Runs for
// SECONDS (0: until SIGTERM or SIGINT), then ends the children it still
// has, by their process IDs, reaps them and prints one line (ENDED: those
// that ended of themselves while it ran):
//   churn STARTED ENDED SECONDS
#include "Measure.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <thread>

namespace {

using namespace vellmark::bench;

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

// A child that sleeps `tenths` tenths of a second and ends; -1 when fork fails.
pid_t StartChild(int tenths) {
    const std::string seconds = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int quiet = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2 && quiet >= 0; ++fd)
            ::dup2(quiet, fd);
        ::execl("/bin/sleep", "sleep", seconds.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

} // namespace

int main(int argc, char** argv) {
    const double rate = argc > 1 ? std::atof(argv[1]) : 30;
    const double runFor = argc > 2 ? std::atof(argv[2]) : 0;
    if (rate <= 0) {
        std::fprintf(stderr, "usage: bench-churn [RATE_PER_SECOND [SECONDS]]\n");
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = RequestStop;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    std::set<pid_t> children;
    long long started = 0, ended = 0;
    const auto reap = [&](int flags) {
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(-1, &status, flags);
            if (done <= 0)
                return;
            if (children.erase(done) != 0)
                ++ended;
        }
    };

    const auto start = Clock::now();
    const auto period = std::chrono::duration<double>(1 / rate);
    auto next = start;
    while (!stopRequested && (runFor <= 0 || MsSince(start) < runFor * 1000)) {
        const pid_t pid = StartChild(static_cast<int>(started % 30) + 1);
        if (pid > 0) {
            children.insert(pid);
            ++started;
        }
        reap(WNOHANG);
        next += std::chrono::duration_cast<Clock::duration>(period);
        std::this_thread::sleep_until(next);
    }
    const double seconds = MsSince(start) / 1000;
    const long long endedWhileRunning = ended;
    for (const pid_t pid : children)
        ::kill(pid, SIGKILL);
    while (!children.empty()) {
        const std::size_t before = children.size();
        reap(0);
        if (children.size() == before)
            break; // no child left to wait for
    }
    std::printf("churn %lld %lld %.1f\n", started, endedWhileRunning, seconds);
    return 0;
}

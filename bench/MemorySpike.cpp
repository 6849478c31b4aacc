// SPDX-License-Identifier: MIT
// Resident memory of the process collection before, at and after a spike
// of 5,000 extra processes: paused children of our own, killed and reaped
// before the refreshes that follow. The first refresh after the spike
// drops the spike's records; the second finds them gone and returns their
// room to the system.
#include "PausedChildren.h"
#include "inventory/CProcesses.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSpike = 5000;

// This program's resident memory in KiB, from its status file.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

double RefreshMs(vellmark::CProcesses& processes) {
    const auto start = Clock::now();
    processes.Refresh();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Raises the soft limit on processes so that the spike fits, where the
// hard limit allows.
void MakeRoomForProcesses(rlim_t extra) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    if (limit.rlim_cur < extra + 1024) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY
                             ? extra + 1024
                             : std::min<rlim_t>(limit.rlim_max, extra + 1024);
        ::setrlimit(RLIMIT_NPROC, &limit);
    }
}

} // namespace

int main() {
    vellmark::CProcesses processes;
    for (int i = 0; i < 3; ++i)
        processes.Refresh();
    const int countBefore = processes.Count();
    const long before = ResidentKiB();

    MakeRoomForProcesses(kSpike);
    vellmark::bench::PausedChildren children(kSpike);
    const std::size_t started = children.Count();
    const double spikeMs = RefreshMs(processes);
    processes.Refresh();
    const int countAt = processes.Count();
    const long at = ResidentKiB();

    children.End();
    processes.Refresh();
    const int countAfter = processes.Count();
    const long dropped = ResidentKiB();
    processes.Refresh();
    const long returned = ResidentKiB();
    for (int i = 0; i < 3; ++i)
        processes.Refresh();
    const long settled = ResidentKiB();

    std::printf("children started:                           %zu of %d\n", started, kSpike);
    std::printf("resident memory before the spike:           %7ld KiB (%d processes)\n", before,
                countBefore);
    std::printf(
        "at the spike:                               %7ld KiB (%d processes, refresh %.1f ms)\n",
        at, countAt, spikeMs);
    std::printf("after the refresh that dropped its records: %7ld KiB (%d processes)\n", dropped,
                countAfter);
    std::printf("after the next refresh (room returned):     %7ld KiB\n", returned);
    std::printf("three refreshes later:                      %7ld KiB\n", settled);
    std::printf("after / before:                             %7.2f\n",
                static_cast<double>(returned) / static_cast<double>(before));
    return 0;
}

// SPDX-License-Identifier: MIT
// Whole commands that list every process, each started and waited for as
// a shell would: the example list-processes, `ps -e -o pid,rss,comm` and
// `top -b -n 1`, over about as many processes as the argument says (paused
// children of our own make up the rest). One warm-up run of each, then the
// median of several; prints one line:
//   commands PROCESSES EXAMPLE_MS PS_MS TOP_MS
#include "Measure.h"
#include "PausedChildren.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace vellmark::bench;

double TimeCommand(const std::vector<const char*>& argv) {
    const auto start = Clock::now();
    const pid_t pid = SpawnQuiet(argv);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return MsSince(start);
}

double MedianOf(const std::vector<const char*>& argv, int runs) {
    TimeCommand(argv);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(TimeCommand(argv));
    return Median(times);
}

} // namespace

int main(int argc, char** argv) {
    const auto [total, runs] = ArgumentsOf(argc, argv);
    const PausedChildrenUpTo children(total);
    const int processes = ProcessCount();
    const double example = MedianOf({VELLMARK_LIST_PROCESSES}, runs);
    const double ps = MedianOf({"ps", "-e", "-o", "pid,rss,comm"}, runs);
    const double top = MedianOf({"top", "-b", "-n", "1"}, runs);
    std::printf("commands %d %.2f %.2f %.2f\n", processes, example, ps, top);
    return 0;
}

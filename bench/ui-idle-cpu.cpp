// SPDX-License-Identifier: MIT
// The window's CPU use at rest next to top's over the same seconds:
// vellmark-procmgr on an Xvfb of its own and `top -b -d 2` (output
// discarded), both started together over about as many processes as the
// second argument says (children of our own of the third argument's kind
// make up the rest: small, desktop or busy, PausedChildren.h). After five
// seconds to settle, the user and system time of each over the first
// argument's seconds of wall time, in windows of 10 s each (fewer for a
// short run). Prints one line: the whole span's share of a core of each,
// then the median, lowest and highest of its windows:
//   idle PROCESSES KIND SECONDS WINDOW_SECONDS WINDOW_PERCENT TOP_PERCENT WINDOW(3) TOP(3)
#include "Measure.h"
#include "PausedChildren.h"
#include "tests/x11/XvfbServer.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    using namespace vellmark::bench;
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int total = argc > 2 ? std::atoi(argv[2]) : 1000;
    const std::string kind = argc > 3 ? argv[3] : "small";
    const PausedChildren children(ExtraFor(total), KindNamed(kind));
    vellmark::testing::XvfbServer server;
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");

    Started program(SpawnQuiet({VELLMARK_PROGRAM}));
    Started top(SpawnQuiet({"top", "-b", "-d", "2"}));
    if (program.Pid() < 0 || top.Pid() < 0) {
        std::fprintf(stderr, "cannot start the program or top\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const int processes = ProcessCount();
    const int windowSeconds = std::min(10, std::max(seconds / 3, 2));
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    const auto percent = [&](long long before, long long after, double wall) {
        return 100 * static_cast<double>(after - before) / tick / wall;
    };
    std::vector<double> programWindows, topWindows;
    const long long programFirst = CpuTicks(program.Pid());
    const long long topFirst = CpuTicks(top.Pid());
    long long programBefore = programFirst, topBefore = topFirst;
    const auto start = Clock::now();
    for (int window = 0; window * windowSeconds < seconds; ++window) {
        const auto windowStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(windowSeconds));
        const long long programNow = CpuTicks(program.Pid());
        const long long topNow = CpuTicks(top.Pid());
        if (programNow < 0 || topNow < 0 || programBefore < 0 || topBefore < 0) {
            std::fprintf(stderr, "the program or top did not stay up\n");
            return 1;
        }
        const double wall = MsSince(windowStart) / 1000;
        programWindows.push_back(percent(programBefore, programNow, wall));
        topWindows.push_back(percent(topBefore, topNow, wall));
        programBefore = programNow;
        topBefore = topNow;
    }
    const double wall = MsSince(start) / 1000;
    program.End();
    top.End();
    std::printf("idle %d %s %.0f %d %.2f %.2f %s %s\n", processes, kind.c_str(), wall,
                windowSeconds, percent(programFirst, programBefore, wall),
                percent(topFirst, topBefore, wall), Triple(SpreadOf(programWindows)).c_str(),
                Triple(SpreadOf(topWindows)).c_str());
    return 0;
}

// SPDX-License-Identifier: MIT
// The window's CPU use at rest next to top's over the same seconds:
// vellmark-procmgr on an Xvfb of its own and `top -b -d 2` (output
// discarded), both started together over about as many processes as the
// second argument says (paused children of our own make up the rest). User
// and system time of each over the first argument's seconds of wall time,
// after five seconds to settle. Prints one line:
//   idle PROCESSES SECONDS WINDOW_PERCENT_OF_A_CORE TOP_PERCENT_OF_A_CORE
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
    const PausedChildren children(ExtraFor(total));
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
    const long long programBefore = CpuTicks(program.Pid());
    const long long topBefore = CpuTicks(top.Pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long programAfter = CpuTicks(program.Pid());
    const long long topAfter = CpuTicks(top.Pid());
    const double wall = MsSince(start) / 1000;
    program.End();
    top.End();
    if (programBefore < 0 || programAfter < 0 || topBefore < 0 || topAfter < 0) {
        std::fprintf(stderr, "the program or top did not stay up\n");
        return 1;
    }
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    const auto percent = [&](long long before, long long after) {
        return 100 * static_cast<double>(after - before) / tick / wall;
    };
    std::printf("idle %d %.0f %.2f %.2f\n", processes, wall, percent(programBefore, programAfter),
                percent(topBefore, topAfter));
    return 0;
}

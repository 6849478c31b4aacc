// SPDX-License-Identifier: MIT
// The window's CPU use at rest next to top's over the same seconds:
// vellmark-procmgr on an Xvfb of its own and `top -d 2` interactive on a
// pseudo-terminal of its own (PtyProgram.h), both started together under
// a soft limit of 1,024 descriptors (the hard limit stays), over about as
// many processes as the second argument says (children of our own of the
// third argument's kind make up the rest: small, desktop or busy,
// PausedChildren.h). After five seconds to settle, the time each has run
// on a CPU (schedstat nanoseconds of its threads, Measure.h) over the first
// argument's seconds of wall time, in windows of 10 s each (fewer for a
// short run). The minimal Qt list of bench/ runs beside them, filled
// once; at the end the resident memory of the window and of that list.
// Prints one line: the whole span's share of a core of each, then the
// median, lowest and highest of its windows, then the two sizes in KiB:
//   idle PROCESSES KIND SECONDS WINDOW_SECONDS WINDOW_PERCENT TOP_PERCENT WINDOW(3) TOP(3)
//        WINDOW_KIB MINIMAL_KIB
#include "Measure.h"
#include "PausedChildren.h"
#include "PtyProgram.h"
#include "tests/x11/XvfbServer.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

namespace {

// The soft limit of most desktop sessions.
constexpr rlim_t kUsualSoftLimit = 1024;

} // namespace

int main(int argc, char** argv) {
    using namespace vellmark::bench;
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int total = argc > 2 ? std::atoi(argv[2]) : 1000;
    const std::string kind = argc > 3 ? argv[3] : "small";
    const PausedChildren children(ExtraFor(total), KindNamed(kind));
    vellmark::testing::XvfbServer server;
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_max >= kUsualSoftLimit) {
        limit.rlim_cur = kUsualSoftLimit;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }

    Started program(SpawnQuiet({VELLMARK_PROGRAM}));
    PtyProgram top({"top", "-d", "2"});
    Started minimal(SpawnQuiet({VELLMARK_MINIMAL_QT_LIST}));
    if (program.Pid() < 0 || top.Pid() < 0 || minimal.Pid() < 0) {
        std::fprintf(stderr, "cannot start the program, top or the minimal list\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const int processes = ProcessCount();
    const int windowSeconds = std::min(10, std::max(seconds / 3, 2));
    const auto percent = [](long long before, long long after, double wall) {
        return 100 * static_cast<double>(after - before) / 1e9 / wall;
    };
    std::vector<double> programWindows, topWindows;
    ThreadCpu programCpu(program.Pid());
    ThreadCpu topCpu(top.Pid());
    if (!programCpu.Sample() || !topCpu.Sample()) {
        std::fprintf(stderr, "the program or top did not stay up\n");
        return 1;
    }
    const long long programFirst = programCpu.Nanoseconds();
    const long long topFirst = topCpu.Nanoseconds();
    long long programBefore = programFirst, topBefore = topFirst;
    const auto start = Clock::now();
    for (int window = 0; window * windowSeconds < seconds; ++window) {
        const auto windowStart = Clock::now();
        // Sampled every 100 ms, so that a thread that ends (Qt's pooled
        // painters do) loses little of what it ran.
        while (MsSince(windowStart) < windowSeconds * 1000.0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!programCpu.Sample() || !topCpu.Sample()) {
                std::fprintf(stderr, "the program or top did not stay up\n");
                return 1;
            }
        }
        const long long programNow = programCpu.Nanoseconds();
        const long long topNow = topCpu.Nanoseconds();
        const double wall = MsSince(windowStart) / 1000;
        programWindows.push_back(percent(programBefore, programNow, wall));
        topWindows.push_back(percent(topBefore, topNow, wall));
        programBefore = programNow;
        topBefore = topNow;
    }
    const double wall = MsSince(start) / 1000;
    const long programKiB = ResidentKiB(std::to_string(program.Pid()));
    const long minimalKiB = ResidentKiB(std::to_string(minimal.Pid()));
    program.End();
    top.End();
    minimal.End();
    std::printf("idle %d %s %.0f %d %.3f %.3f %s %s %ld %ld\n", processes, kind.c_str(), wall,
                windowSeconds, percent(programFirst, programBefore, wall),
                percent(topFirst, topBefore, wall), Triple(SpreadOf(programWindows)).c_str(),
                Triple(SpreadOf(topWindows)).c_str(), programKiB, minimalKiB);
    return 0;
}

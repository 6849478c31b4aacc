// The program's CPU use while idle: vellmark-procmgr on an Xvfb of its
// own with about 1,000 more processes to list, user and system time over
// one minute of wall time (after a few seconds to settle).
#include "PausedChildren.h"
#include "tests/x11/XvfbServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <thread>

extern char** environ;

namespace {

// utime + stime of a process, in clock ticks; -1 when it has gone.
long long CpuTicks(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), {});
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::size_t at = close + 2;
    // Fields after the name: state is the 3rd; utime and stime the 14th and 15th.
    for (int field = 3; field < 14; ++field)
        at = stat.find(' ', at) + 1;
    char* end = nullptr;
    const long long user = std::strtoll(stat.c_str() + at, &end, 10);
    const long long system = std::strtoll(end, nullptr, 10);
    return user + system;
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const vellmark::bench::PausedChildren children(1000);
    vellmark::testing::XvfbServer server;
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");

    pid_t program = 0;
    char path[] = VELLMARK_PROGRAM;
    char* arguments[] = {path, nullptr};
    if (posix_spawn(&program, path, nullptr, nullptr, arguments, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", path);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long long before = CpuTicks(program);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long after = CpuTicks(program);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    if (before < 0 || after < 0) {
        std::fprintf(stderr, "the program did not stay up\n");
        return 1;
    }
    const double cpu =
        static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf(
        "idle over %.0f s with %zu extra processes: %.2f s CPU (user+system), %.2f%% of one core\n",
        wall, children.Count(), cpu, 100 * cpu / wall);
    return 0;
}

// SPDX-License-Identifier: MIT
// Measures the close step of an ending (MTermProc::CloseProcessWindows)
// while the display server is stopped (SIGSTOP): an Xvfb of its own, and a
// headless sway where one can start. The first step after the stop finds
// the connection it held unanswering; the later ones try to connect again.
// The child ignores the SIGTERM that the step sends it, so one child serves
// every run. Argument: the number of later steps (9).
#include "bench/Measure.h"
#include "ending/MTermProc.h"
#include "tests/support/StoppedProcess.h"
#include "tests/x11/XvfbServer.h"
#ifdef VELLMARK_BENCH_SWAY
#include "tests/wayland/HeadlessCompositor.h"
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vellmark::bench::Clock;
using vellmark::bench::Median;
using vellmark::bench::MsSince;

// A child that waits until it is killed and ignores SIGTERM.
class WindowlessChild {
public:
    WindowlessChild() : pid_(::fork()) {
        if (pid_ == 0) {
            std::signal(SIGTERM, SIG_IGN);
            for (;;)
                ::pause();
        }
    }
    ~WindowlessChild() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    WindowlessChild(const WindowlessChild&) = delete;
    WindowlessChild& operator=(const WindowlessChild&) = delete;
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_;
};

double TimedStep(pid_t pid) {
    const auto start = Clock::now();
    vellmark::MTermProc::CloseProcessWindows(pid);
    return MsSince(start);
}

// One step while the server answers (it connects), then the steps while it
// is stopped.
void MeasureStopped(const char* name, pid_t server, int runs) {
    const WindowlessChild child;
    TimedStep(child.Pid());
    vellmark::testing::StoppedProcess stopped(server);
    if (!stopped.Stopped()) {
        std::printf("%-28s cannot stop the server\n", name);
        return;
    }
    const double first = TimedStep(child.Pid());
    std::vector<double> later;
    for (int i = 0; i < runs; ++i)
        later.push_back(TimedStep(child.Pid()));
    std::printf("%-28s %9.1f %9.1f %9.1f\n", name, first, Median(later),
                *std::max_element(later.begin(), later.end()));
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    ::unsetenv("SWAYSOCK");
    ::unsetenv("WAYLAND_DISPLAY");
    std::printf("Close step with the display server stopped, %d later steps (ms)\n", runs);
    std::printf("%-28s %9s %9s %9s\n", "", "first", "median", "max");
    {
        const vellmark::testing::XvfbServer server;
        ::setenv("DISPLAY", server.DisplayName().c_str(), 1);
        MeasureStopped("Xvfb", server.Pid(), runs);
        ::unsetenv("DISPLAY");
    }
#ifdef VELLMARK_BENCH_SWAY
    const vellmark::testing::HeadlessCompositor sway(vellmark::testing::CompositorKind::kSway);
    if (!sway.Started()) {
        std::printf("%-28s cannot start: %s\n", "sway", sway.Reason().c_str());
        return 0;
    }
    ::setenv("SWAYSOCK", sway.IpcSocket().c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", sway.WaylandSocket().c_str(), 1);
    MeasureStopped("sway", sway.Pid(), runs);
#endif
    return 0;
}

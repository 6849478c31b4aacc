// SPDX-License-Identifier: MIT
// Measures the close step of an ending (MTermProc::CloseProcessWindows) on
// a windowless child of its own, under an Xvfb of its own, with and without
// another client holding 10,000 top-level windows, and beside another
// client with one window holding 0, 10,000 and 20,000 sockets: side by side
// in one run, interleaved (without, with, without, ...), each with its
// median and range. A process collection holds a record of every process
// meanwhile, as the program's list does. The child ignores the SIGTERM that
// the step sends it, so that one child serves every run. Arguments: the
// number of runs of each (15) and of windows (10,000).
#include "bench/Measure.h"
#include "ending/MTermProc.h"
#include "inventory/CProcesses.h"
#include "tests/x11/XvfbServer.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vellmark::bench::Clock;
using vellmark::bench::Median;
using vellmark::bench::MsSince;

// A child that waits until it is killed and ignores SIGTERM.
pid_t StartWindowlessChild() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGTERM, SIG_IGN);
        for (;;)
            ::pause();
    }
    return pid;
}

// Another X client, in a process of its own, that makes its windows and
// opens its sockets (connected pairs), or destroys and closes them, on
// command; each command is answered once the server has handled it.
class WindowHolder {
public:
    WindowHolder(const std::string& displayName, int windows, int sockets = 0) {
        int commands[2];
        int answers[2];
        if (::pipe(commands) != 0 || ::pipe(answers) != 0)
            throw std::runtime_error("cannot make pipes");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(commands[1]);
            ::close(answers[0]);
            Serve(displayName, windows, sockets, commands[0], answers[1]);
            ::_exit(0);
        }
        ::close(commands[0]);
        ::close(answers[1]);
        commands_ = commands[1];
        answers_ = answers[0];
        Command('o'); // connected
    }
    ~WindowHolder() {
        ::close(commands_);
        ::close(answers_);
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    WindowHolder(const WindowHolder&) = delete;
    WindowHolder& operator=(const WindowHolder&) = delete;

    void Make() { Command('m'); }
    void Destroy() { Command('d'); }

private:
    static void Serve(const std::string& displayName, int count, int sockets, int commands,
                      int answers) {
        Display* display = XOpenDisplay(displayName.c_str());
        if (!display)
            ::_exit(1);
        // Room for the sockets: the hard limit, raised where allowed (root).
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const rlim_t wanted = static_cast<rlim_t>(sockets) + 256;
        rlimit raised{std::max(limit.rlim_max, wanted), std::max(limit.rlim_max, wanted)};
        if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        std::vector<Window> windows;
        std::vector<int> held;
        char command = 'o';
        do {
            if (command == 'm') {
                for (int i = 0; i < sockets; i += 2) {
                    int pair[2];
                    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
                        std::fprintf(stderr, "cannot hold %d sockets under the limit\n", sockets);
                        ::_exit(1);
                    }
                    held.insert(held.end(), {pair[0], pair[1]});
                }
                for (int i = 0; i < count; ++i) {
                    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display),
                                                              i % 900, i % 700, 16, 16, 0, 0, 0);
                    XMapWindow(display, window);
                    windows.push_back(window);
                }
            } else if (command == 'd') {
                for (const Window window : windows)
                    XDestroyWindow(display, window);
                windows.clear();
                for (const int fd : held)
                    ::close(fd);
                held.clear();
            }
            XSync(display, False);
            if (::write(answers, &command, 1) != 1)
                ::_exit(1);
        } while (::read(commands, &command, 1) == 1);
    }

    void Command(char command) {
        if (command != 'o' && ::write(commands_, &command, 1) != 1)
            throw std::runtime_error("the window holder has gone");
        char answer = 0;
        if (::read(answers_, &answer, 1) != 1 || answer != command)
            throw std::runtime_error("the window holder did not answer");
    }

    pid_t pid_ = 0;
    int commands_ = -1;
    int answers_ = -1;
};

double TimeCloseStep(pid_t target) {
    const auto start = Clock::now();
    vellmark::MTermProc::CloseProcessWindows(target);
    return MsSince(start);
}

void PrintRow(const char* name, const std::vector<double>& times) {
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    std::printf("%-34s %9.2f %9.2f - %-9.2f\n", name, Median(times), *low, *high);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    const int windows = argc > 2 ? std::atoi(argv[2]) : 10000;
    vellmark::testing::XvfbServer server;
    ::setenv("DISPLAY", server.DisplayName().c_str(), 1);
    WindowHolder holder(server.DisplayName(), windows);
    // One window each, so that the step asks whose it is. Where the hard
    // descriptor limit cannot be raised (no CAP_SYS_RESOURCE) and is near
    // 20,000, the largest count is what fits under it.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const int fits = static_cast<int>(std::min<rlim_t>(limit.rlim_max, 1 << 20)) - 64;
    const int socketCounts[] = {0, std::min(10000, fits & ~1), std::min(20000, fits & ~1)};
    std::vector<std::unique_ptr<WindowHolder>> socketHolders;
    for (const int sockets : socketCounts)
        socketHolders.push_back(std::make_unique<WindowHolder>(server.DisplayName(), 1, sockets));
    const pid_t target = StartWindowlessChild();
    vellmark::CProcesses list;
    list.Refresh();

    // A first step connects to the server; it is not measured.
    TimeCloseStep(target);
    std::vector<double> without;
    std::vector<double> with;
    std::vector<std::vector<double>> besideSockets(std::size(socketCounts));
    for (int run = 0; run < runs; ++run) {
        without.push_back(TimeCloseStep(target));
        holder.Make();
        with.push_back(TimeCloseStep(target));
        holder.Destroy();
        for (std::size_t i = 0; i < socketHolders.size(); ++i) {
            socketHolders[i]->Make();
            besideSockets[i].push_back(TimeCloseStep(target));
            socketHolders[i]->Destroy();
        }
    }
    ::kill(target, SIGKILL);
    int status = 0;
    ::waitpid(target, &status, 0);

    std::printf("Close step of a windowless process, %d runs of each, interleaved (ms)\n", runs);
    std::printf("%-34s %9s %21s\n", "", "median", "range");
    PrintRow("no other client's windows", without);
    const std::string withName = "another client's " + std::to_string(windows) + " windows";
    PrintRow(withName.c_str(), with);
    for (std::size_t i = 0; i < besideSockets.size(); ++i) {
        const std::string name = "a client with " + std::to_string(socketCounts[i]) + " sockets";
        PrintRow(name.c_str(), besideSockets[i]);
    }
    return 0;
}

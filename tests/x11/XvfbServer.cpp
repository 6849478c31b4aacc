// SPDX-License-Identifier: MIT
#include "tests/x11/XvfbServer.h"

#include "tests/support/Await.h"
#include "tests/support/ExecPointers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Runs an Xvfb child process for a test. The constructor spawns it with the write end of a pipe,
// waits at the read end for the display number and builds the display name from it. A child that
// exits early shows as end of file, and one that stays silent runs into a deadline; either way the
// constructor throws. Stop ends the child and reaps it, and the destructor goes through Stop too.
extern char** environ;

namespace vellmark::testing {

namespace {

constexpr int kStartTimeoutMs = 20000;

class Pipe {
public:
    Pipe() {
        if (::pipe2(fds_, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe for Xvfb");
    }
    ~Pipe() {
        CloseWriteEnd();
        ::close(fds_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int ReadEnd() const { return fds_[0]; }
    int WriteEnd() const { return fds_[1]; }
    void CloseWriteEnd() {
        if (fds_[1] >= 0)
            ::close(fds_[1]);
        // The -1 keeps the destructor from closing the same number twice, when it may already
        // belong to another descriptor.
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
};

// Xvfb writes its display number and a newline once it takes connections.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // revents starts at 0, so an interrupted poll just leads to another round. The 100 ms
        // slices let the loop recheck its deadline.
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 100) < 0 && errno != EINTR)
            break;
        if (!(entry.revents & (POLLIN | POLLHUP)))
            continue;
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file before the newline drops the digits read so far, so a partial number is not
        // returned.
        if (got <= 0)
            break;
        if (c == '\n')
            return number;
        number += c;
    }
    return {};
}

void EndAndReap(pid_t pid) {
    ::kill(pid, SIGTERM);
    const bool reaped = Await([pid] {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // An error such as ECHILD also ends the wait, as there is no child left to reap.
        return done == pid || (done < 0 && errno != EINTR);
    });
    if (reaped)
        return;
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

XvfbServer::XvfbServer(const std::vector<std::string>& extraArguments, WhenEmpty whenEmpty) {
    Pipe ready;
    // The child's end gets a number of its own that no close-on-exec flag
    // covers.
    const int childFd = std::max(ready.ReadEnd(), ready.WriteEnd()) + 1;
    std::vector<std::string> arguments{"Xvfb",      "-displayfd", std::to_string(childFd),
                                       "-nolisten", "tcp",        "-screen",
                                       "0",         "1024x768x24"};
    if (whenEmpty == WhenEmpty::Stay)
        arguments.emplace_back("-noreset");
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    const std::vector<char*> argv = ExecPointers(arguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready.WriteEnd(), childFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start Xvfb");
    ready.CloseWriteEnd();

    const std::string number = ReadDisplayNumber(ready.ReadEnd());
    if (number.empty()) {
        Stop();
        throw std::runtime_error("Xvfb did not come up");
    }
    displayName_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    Stop();
}

void XvfbServer::Stop() {
    if (pid_ > 0)
        EndAndReap(pid_);
    pid_ = 0;
}

} // namespace vellmark::testing

// SPDX-License-Identifier: MIT
#include "tests/support/ClientProcess.h"

#include "tests/support/Await.h"
#include "tests/support/ExecPointers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Starts a child program with its standard output on a pipe and turns what arrives there into
// whole lines. After the constructor has spawned the child, ReadMore is the one place that reads
// the pipe, and the waiting methods call it until their condition holds or time runs out. Lines
// stay in lines_, so searching for one and taking them in turn do not disturb each other. reaped_
// and status_ record the child's end for KilledBy, IsRunning and the destructor.
extern char** environ;

namespace vellmark::testing {

namespace {

constexpr int kPatienceMs = 20000;

// Each change removes the inherited variable of its name, and only those with '=' are put back:
// {"A=1", "B"} replaces A and drops B.
std::vector<std::string> Merged(const std::vector<std::string>& changes) {
    auto nameOf = [](const std::string& variable) {
        return variable.substr(0, variable.find('='));
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        if (std::none_of(changes.begin(), changes.end(), [&](const std::string& change) {
                return nameOf(change) == nameOf(variable);
            }))
            environment.push_back(variable);
    }
    for (const auto& change : changes)
        if (change.find('=') != std::string::npos)
            environment.push_back(change);
    return environment;
}

} // namespace

ClientProcess::ClientProcess(const std::string& path, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    output_ = fds[0];
    std::vector<std::string> argumentTexts{path};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = Merged(environment);
    auto argv = ExecPointers(argumentTexts);
    auto envp = ExecPointers(environmentTexts);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const int spawned =
        ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent's write end is closed right after the spawn: while it is open, reads never see
    // the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // A constructor that throws gets no destructor call, so the read end is closed by hand.
    if (spawned != 0) {
        ::close(output_);
        throw std::runtime_error("cannot start " + path);
    }
}

ClientProcess::~ClientProcess() {
    // An unreaped child keeps its PID; once it is reaped, the number may belong to another
    // process.
    if (!reaped_) {
        ::kill(pid_, SIGKILL); // our child, not yet reaped
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(output_);
}

bool ClientProcess::ReadMore(int timeoutMs) {
    pollfd item{output_, POLLIN, 0};
    const int ready = ::poll(&item, 1, timeoutMs);
    // A timeout ends the caller's loop; an interrupted poll returns true so that the caller works
    // out the time left and tries again.
    if (ready <= 0)
        return ready < 0 && errno == EINTR;
    char buffer[4096];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    partial_.append(buffer, static_cast<std::size_t>(got));
    // When "ab\ncd" arrives, "ab" becomes a line and "cd" waits in partial_ for its newline.
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, end));
        partial_.erase(0, end + 1);
    }
    return true;
}

bool ClientProcess::AwaitLine(const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A negative timeout would make poll wait without limit.
        if (left.count() <= 0 || !ReadMore(static_cast<int>(left.count())))
            return false;
    }
    return true;
}

std::string ClientProcess::NextLine() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (taken_ == lines_.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadMore(static_cast<int>(left.count())))
            return {};
    }
    return lines_[taken_++];
}

const std::vector<std::string>& ClientProcess::LinesSoFar() {
    while (ReadMore(0)) {
    }
    return lines_;
}

std::optional<int> ClientProcess::AwaitExit(int timeoutMs) {
    // waitpid would fail for a child already reaped. With a timeout of 0 Await still looks once.
    const bool exited = reaped_ || Await([&] { return ::waitpid(pid_, &status_, WNOHANG) == pid_; },
                                         std::chrono::milliseconds(timeoutMs));
    if (!exited)
        return std::nullopt;
    reaped_ = true;
    // Output written just before the exit may still be in the pipe.
    LinesSoFar();
    if (!WIFEXITED(status_))
        return std::nullopt;
    return WEXITSTATUS(status_);
}

bool ClientProcess::KilledBy(int signal) const {
    return reaped_ && WIFSIGNALED(status_) && WTERMSIG(status_) == signal;
}

bool ClientProcess::IsRunning() {
    // AwaitExit gives nothing both for a running child and for one killed by a signal, but it
    // reaps the latter, so reaped_ is read again.
    return !reaped_ && !AwaitExit(0) && !reaped_;
}

} // namespace vellmark::testing

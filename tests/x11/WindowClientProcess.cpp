// SPDX-License-Identifier: MIT
#include "tests/x11/WindowClientProcess.h"

#include "tests/support/Await.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vellmark::testing {

namespace {

// Our environment with DISPLAY set to the test's server.
std::vector<std::string> EnvironmentFor(const std::string& displayName) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0)
            environment.emplace_back(*entry);
    }
    environment.push_back("DISPLAY=" + displayName);
    return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

WindowClientProcess::WindowClientProcess(const std::string& displayName,
                                         const std::vector<std::string>& options) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    output_ = fds[0];
    std::vector<std::string> arguments{VELLMARK_WINDOW_CLIENT};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<std::string> environment = EnvironmentFor(displayName);
    auto argv = Pointers(arguments);
    auto envp = Pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const int spawned =
        ::posix_spawn(&pid_, VELLMARK_WINDOW_CLIENT, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(output_);
        throw std::runtime_error("cannot start the window client");
    }

    std::istringstream ready(NextLine());
    std::string word;
    ready >> word;
    for (unsigned long window = 0; ready >> window;)
        windows_.push_back(window);
    if (word != "ready" || windows_.empty()) {
        ::kill(pid_, SIGKILL);
        AwaitExit();
        ::close(output_);
        throw std::runtime_error("the window client did not get ready");
    }
}

WindowClientProcess::~WindowClientProcess() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(output_);
}

std::string WindowClientProcess::NextLine() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        const auto end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return {};
        pollfd entry{output_, POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0)
            continue;
        char chunk[256];
        const ssize_t got = ::read(output_, chunk, sizeof chunk);
        if (got == 0)
            return {};
        if (got > 0)
            buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::optional<int> WindowClientProcess::AwaitExit() {
    int status = 0;
    const bool exited =
        !reaped_ && Await([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!exited)
        return std::nullopt;
    reaped_ = true;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return std::nullopt;
}

bool WindowClientProcess::IsRunning() {
    if (reaped_)
        return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return false;
    }
    return true;
}

} // namespace vellmark::testing

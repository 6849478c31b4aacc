// SPDX-License-Identifier: MIT
// Child processes that a test starts itself and ends itself, by PID.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vellmark::testing {

inline pid_t SpawnProgram(const std::string& path, std::vector<std::string> arguments = {}) {
    std::vector<char*> argv;
    std::string program = path;
    argv.push_back(program.data());
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + path);
    return pid;
}

// The one-letter state of a process, or '\0' when it has no /proc entry.
inline char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '\0' : text[close + 2];
}

inline bool IsRunning(pid_t pid) {
    const char state = ProcessState(pid);
    return state != '\0' && state != 'Z' && state != 'X';
}

// Waits until the process has become a zombie (or is gone).
inline void AwaitZombie(pid_t pid) {
    for (int i = 0; i < 5000; ++i) {
        const char state = ProcessState(pid);
        if (state == 'Z' || state == '\0')
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline void KillAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Children that are killed and reaped when the group goes.
class ChildGroup {
public:
    ChildGroup() = default;
    ChildGroup(const ChildGroup&) = delete;
    ChildGroup& operator=(const ChildGroup&) = delete;
    ~ChildGroup() { EndAll(); }

    pid_t Start(const std::string& path, std::vector<std::string> arguments = {}) {
        pids_.push_back(SpawnProgram(path, std::move(arguments)));
        return pids_.back();
    }
    void EndAll() {
        for (const pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pids_.clear();
    }
    const std::vector<pid_t>& Pids() const { return pids_; }

private:
    std::vector<pid_t> pids_;
};

inline int OpenDescriptorCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// Lowers the soft descriptor limit for the scope.
class ScopedDescriptorLimit {
public:
    explicit ScopedDescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~ScopedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    ScopedDescriptorLimit(const ScopedDescriptorLimit&) = delete;
    ScopedDescriptorLimit& operator=(const ScopedDescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

// A copy of a program under a file name of the test's choosing (a name
// with control characters, the name of a system program), in a folder of
// its own that goes with the object.
class ProgramCopy {
public:
    ProgramCopy(const std::string& program, const std::string& fileName) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellmark-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder for a copy of " + program);
        folder_ = pattern;
        path_ = (folder_ / fileName).string();
        std::filesystem::copy_file(program, path_);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all |
                                                std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_exec);
    }
    ~ProgramCopy() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::string path_;
};

} // namespace vellmark::testing

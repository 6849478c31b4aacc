// SPDX-License-Identifier: MIT
// Child processes that a test starts itself and ends itself, by PID.
#pragma once

#include "tests/support/Await.h"
#include "tests/support/ExecPointers.h"
#include "tests/support/ProcText.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vellmark::testing {

inline pid_t SpawnProgram(const std::string& path, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), path);
    const std::vector<char*> argv = ExecPointers(arguments);
    pid_t pid = 0;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + path);
    return pid;
}

// The fields of a process's stat behind its name, the state (field 3)
// first; none when it has no /proc entry.
inline std::vector<std::string> StatFieldsOf(pid_t pid) {
    const std::string text = ReadVanishingFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = text.rfind(')');
    std::vector<std::string> fields;
    std::istringstream words(close == std::string::npos ? "" : text.substr(close + 1));
    for (std::string word; words >> word;)
        fields.push_back(word);
    return fields;
}

// The one-letter state of a process, or '\0' when it has no /proc entry.
inline char ProcessState(pid_t pid) {
    const auto fields = StatFieldsOf(pid);
    return fields.empty() ? '\0' : fields[0][0];
}

inline bool IsRunning(pid_t pid) {
    const char state = ProcessState(pid);
    return state != '\0' && state != 'Z' && state != 'X';
}

// The processes whose parent is the given one, zombies among them.
inline std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = std::stoi(name);
        const auto fields = StatFieldsOf(pid); // the parent is field 4
        if (fields.size() > 1 && fields[1] == std::to_string(parent))
            children.push_back(pid);
    }
    return children;
}

// Waits until the process has become a zombie (or is gone).
inline bool AwaitZombie(pid_t pid) {
    return Await([pid] {
        const char state = ProcessState(pid);
        return state == 'Z' || state == '\0';
    });
}

// Waits until the process runs the program and sleeps in it: a spawn
// returns while the new image's loader is still mapping its libraries, a
// fork before its exec is still the parent's program. For children that
// wait (pause, sleep) once started.
inline bool AwaitSleepingIn(pid_t pid, const std::string& program) {
    const std::string exe = std::filesystem::canonical(program).string();
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    return Await([&] {
        std::error_code error;
        return ProcessState(pid) == 'S' && std::filesystem::read_symlink(link, error) == exe;
    });
}

// The start time of a process in clock ticks since boot, from its stat;
// 0 when it has none.
inline std::uint64_t StartTicksOf(pid_t pid) {
    const auto fields = StatFieldsOf(pid); // the start time is field 22
    return fields.size() > 19 ? std::stoull(fields[19]) : 0;
}

// The boot clock in the ticks that start times count in.
inline std::uint64_t BootTicks() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const auto perSecond = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    return static_cast<std::uint64_t>(now.tv_sec) * perSecond +
           static_cast<std::uint64_t>(now.tv_nsec) / (1000000000ull / perSecond);
}

// Waits until the boot clock is two ticks past the start of the process:
// a process started from then on has a later start time, and a look from
// then on sees this one as older than the tick it started in.
inline bool AwaitTicksPastStart(pid_t pid) {
    const std::uint64_t started = StartTicksOf(pid);
    return started != 0 && Await([started] { return BootTicks() >= started + 2; });
}

// Whether pid is a child of this process that nobody has reaped: only then
// does the PID still name it. Once reaped, the PID may already name some
// other program on the machine, which a test must never signal.
inline bool IsUnreapedChild(pid_t pid) {
    siginfo_t info{};
    return pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info,
                               WEXITED | WSTOPPED | WCONTINUED | WNOHANG | WNOWAIT) == 0;
}

// Whether pid is a child of this process that has not exited.
inline bool IsRunningChild(pid_t pid) {
    siginfo_t info{};
    return pid > 0 &&
           ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// A child that waits for its end, forked without exec: it starts at once
// and keeps copies of this process's descriptors.
inline pid_t ForkWaitingChild() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (;;)
            ::pause();
    }
    return pid;
}

// Kills and reaps a child of the test; nothing for one already reaped.
inline void KillAndReap(pid_t pid) {
    if (!IsUnreapedChild(pid))
        return;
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
    // Children that the test has reaped itself are left alone: their PIDs
    // may name other programs by now.
    void EndAll() {
        std::vector<pid_t> unreaped;
        for (const pid_t pid : pids_)
            if (IsUnreapedChild(pid))
                unreaped.push_back(pid);
        for (const pid_t pid : unreaped)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : unreaped) {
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

// The sockets that a process of the test's own holds open.
inline int SocketCountOf(pid_t pid) {
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator entry(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry->path(), unreadable)
                .string()
                .starts_with("socket:"))
            ++count;
    }
    return count;
}

// The descriptors open in this process, besides the stat and status files
// of other processes that the backend keeps open between looks: their
// number follows the processes there are, which others start and end.
inline int OpenDescriptorCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        const auto slash = target.find('/', 6);
        const bool keptProcFile =
            target.starts_with("/proc/") && slash != std::string::npos &&
            target.find_first_not_of("0123456789", 6) == slash &&
            (target.substr(slash) == "/stat" || target.substr(slash) == "/status");
        if (!keptProcFile)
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

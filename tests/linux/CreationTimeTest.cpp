// The creation time names one process: a PID given out again within one
// clock tick gives another value. Run in a PID namespace of the test's
// own, where the test can hand a PID out again on purpose.
#include "platform/linux/LinuxSystem.h"
#include "tests/linux/ChildProcesses.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

namespace vellmark {
namespace {

// Runs body in a forked child; its result comes back through a pipe.
std::string RunForked(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "skip: no pipe";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const std::string result = body();
        const ssize_t written = ::write(pipeFds[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return result;
}

// Process 1 of a new PID namespace, with a /proc of its own.
std::string RunInPidNamespace(const std::function<std::string()>& body) {
    return RunForked([&] {
        if (::unshare(CLONE_NEWPID) != 0)
            return std::string("skip: no PID namespace: ") + std::strerror(errno);
        return RunForked([&] {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                return std::string("skip: no private /proc: ") + std::strerror(errno);
            return body();
        });
    });
}

std::uint64_t StartTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    return std::stoull(field); // field 22, starttime
}

// The creation time of a process through a handle of its own.
bool CreationTime(linux_backend::LinuxSystem& system, pid_t pid, std::uint64_t& time) {
    const ProcessHandle handle = system.OpenProcess(kProcessQueryInformation, false, pid);
    const bool ok = handle && system.GetProcessCreationTime(handle, time);
    system.CloseHandle(handle);
    return ok;
}

std::string TwoProcessesOfOnePidWithinOneTick() {
    linux_backend::LinuxSystem system;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const pid_t first = testing::SpawnProgram(VELLMARK_PAUSE_CHILD);
        std::uint64_t firstTime = 0;
        const bool firstOk = CreationTime(system, first, firstTime);
        const std::uint64_t firstTicks = StartTicks(first);
        testing::KillAndReap(first);
        std::ofstream("/proc/sys/kernel/ns_last_pid") << first - 1;
        const pid_t second = testing::SpawnProgram(VELLMARK_PAUSE_CHILD);
        std::uint64_t secondTime = 0;
        const bool secondOk = CreationTime(system, second, secondTime);
        const std::uint64_t secondTicks = StartTicks(second);
        testing::KillAndReap(second);
        if (second != first)
            return "skip: the PID was not given out again";
        if (!firstOk || !secondOk)
            return "no creation time";
        if (firstTicks != secondTicks)
            continue; // not within one tick: try again
        return firstTime == secondTime ? "one creation time for two processes" : "";
    }
    return "skip: never two starts within one tick";
}

TEST(LinuxCreationTime, APidGivenOutAgainWithinOneTickGetsAnotherCreationTime) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a PID namespace";
    const std::string result = RunInPidNamespace(TwoProcessesOfOnePidWithinOneTick);
    if (result.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}

TEST(LinuxCreationTime, ALaterProcessHasALaterCreationTime) {
    linux_backend::LinuxSystem system;
    testing::ChildGroup children;
    const pid_t first = children.Start(VELLMARK_PAUSE_CHILD);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const pid_t second = children.Start(VELLMARK_PAUSE_CHILD);
    std::uint64_t firstTime = 0, secondTime = 0;
    ASSERT_TRUE(CreationTime(system, first, firstTime));
    ASSERT_TRUE(CreationTime(system, second, secondTime));
    EXPECT_LT(firstTime, secondTime);
}

} // namespace
} // namespace vellmark

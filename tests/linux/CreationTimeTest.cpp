// SPDX-License-Identifier: MIT
// The creation time names one process: a PID given out again within one
// clock tick gives another value. Run in a PID namespace of the test's
// own, where the test can hand a PID out again on purpose.
#include "platform/linux/LinuxSystem.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/linux/PidNamespace.h"

#include <fstream>
#include <gtest/gtest.h>

namespace vellmark {
namespace {

std::uint64_t StartTicks(pid_t pid) {
    const std::string text = testing::ReadVanishingFile("/proc/" + std::to_string(pid) + "/stat");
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
        testing::GiveNextPid(first);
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
    testing::ExpectCleanInPidNamespace(TwoProcessesOfOnePidWithinOneTick);
}

TEST(LinuxCreationTime, ALaterProcessHasALaterCreationTime) {
    linux_backend::LinuxSystem system;
    testing::ChildGroup children;
    const pid_t first = children.Start(VELLMARK_PAUSE_CHILD);
    ASSERT_TRUE(testing::AwaitTicksPastStart(first));
    const pid_t second = children.Start(VELLMARK_PAUSE_CHILD);
    std::uint64_t firstTime = 0, secondTime = 0;
    ASSERT_TRUE(CreationTime(system, first, firstTime));
    ASSERT_TRUE(CreationTime(system, second, secondTime));
    EXPECT_LT(firstTime, secondTime);
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// What an unprivileged user may do to another user's process.
#include "platform/LastError.h"
#include "platform/linux/LinuxSystem.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/support/Nobody.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace vellmark {
namespace {

// Runs in a child that has become nobody; the exit code is the number of
// the first check that failed, 0 when all passed.
int CheckAsNobody(pid_t rootProcess) {
    if (!testing::BecomeNobody())
        return 100;
    linux_backend::LinuxSystem system;
    if (system.OpenProcess(kProcessAllAccess, false, rootProcess) ||
        GetLastError() != kErrorAccessDenied)
        return 1;
    if (system.OpenProcess(kProcessQueryInformation | kProcessVmRead, false, rootProcess) ||
        GetLastError() != kErrorAccessDenied)
        return 2;
    if (system.OpenProcess(kProcessTerminate, false, rootProcess) ||
        GetLastError() != kErrorAccessDenied)
        return 3;
    const ProcessHandle query = system.OpenProcess(kProcessQueryInformation, false, rootProcess);
    if (!query)
        return 4;
    // What the kernel shows another user: the executable's name alone.
    ModuleHandle modules[4] = {1, 1, 1, 1};
    std::uint32_t needed = 0;
    if (!system.EnumProcessModules(query, modules, needed) || needed != sizeof(ModuleHandle) ||
        modules[0] != 0)
        return 5;
    if (system.GetModuleBaseName(query, 0) != "vellmark-test-P")
        return 6;
    if (!system.GetModuleFileNameEx(query, 0).empty() || GetLastError() != kErrorAccessDenied)
        return 7;
    MemoryCounters counters;
    if (!system.GetProcessMemoryInfo(query, counters) || counters.WorkingSetSize <= 0)
        return 8;
    if (system.TerminateProcess(query, 0))
        return 9;
    system.CloseHandle(query);
    return 0;
}

TEST(LinuxPrivileges, UnprivilegedUserCannotEndOrReadARootProcess) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    testing::ChildGroup children;
    const pid_t target = children.Start(VELLMARK_PAUSE_CHILD);
    std::fflush(nullptr);
    const pid_t checker = ::fork();
    ASSERT_GE(checker, 0);
    if (checker == 0)
        ::_exit(CheckAsNobody(target));
    int status = 0;
    ASSERT_EQ(::waitpid(checker, &status, 0), checker);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(testing::IsRunning(target));
}

} // namespace
} // namespace vellmark

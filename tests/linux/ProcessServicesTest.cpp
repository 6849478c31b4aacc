// SPDX-License-Identifier: MIT
// The Linux process services against real child processes.
#include "platform/LastError.h"
#include "platform/NativeSystem.h"
#include "tests/linux/ChildProcesses.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <thread>
#include <vector>

namespace vellmark {
namespace {

using testing::AwaitZombie;
using testing::ChildGroup;
using testing::KillAndReap;
using testing::SpawnProgram;

const std::string kPauseChild = VELLMARK_PAUSE_CHILD;

// A handle that goes back to the system.
class Handle {
public:
    // The error is stored after a successful open as well, so OpenError() has a meaning only when
    // Get() is empty.
    Handle(std::uint32_t access, std::int32_t pid)
        : handle_(NativeSystem().OpenProcess(access, false, pid)), error_(GetLastError()) {}
    // This runs after a failed open too, so CloseHandle has to accept an empty handle.
    ~Handle() { NativeSystem().CloseHandle(handle_); }
    // A copy would close the same handle a second time.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ProcessHandle Get() const { return handle_; }
    std::uint32_t OpenError() const { return error_; }

private:
    // Members are initialized in the order they are declared. This one must stay ahead of error_,
    // or GetLastError() would run before the open whose error it is to fetch.
    ProcessHandle handle_;
    std::uint32_t error_;
};

std::vector<std::int32_t> ListedIds() {
    std::vector<std::int32_t> ids(4096);
    std::uint32_t needed = 0;
    while (!NativeSystem().EnumProcesses(ids, needed)) {
        EXPECT_GT(needed, std::span(ids).size_bytes());
        // needed is in bytes and an ID takes 4, so 20000 bytes make 5000 IDs. The 64 spare places
        // take in processes that start before the next call; if they are not enough, the loop goes
        // round again.
        ids.resize(needed / 4 + 64);
    }
    // On success needed tells how much was filled. Without the cut, the unused zeros would be
    // returned as IDs.
    ids.resize(needed / 4);
    return ids;
}

std::vector<ModuleHandle> Modules(ProcessHandle handle, bool& ok) {
    std::vector<ModuleHandle> modules(2);
    std::uint32_t needed = 0;
    ok = NativeSystem().EnumProcessModules(handle, modules, needed);
    // Failure with a larger needed means too little room, and one more call follows. Any other
    // failure, such as a missing right, is not tried again.
    if (!ok && needed > std::span(modules).size_bytes()) {
        modules.resize(needed / sizeof(ModuleHandle));
        ok = NativeSystem().EnumProcessModules(handle, modules, needed);
    }
    // The result is empty after a failure as well as for a process without modules; ok tells the
    // two apart.
    modules.resize(ok ? needed / sizeof(ModuleHandle) : 0);
    return modules;
}

TEST(LinuxProcesses, PlatformIsNtFamily) {
    EXPECT_EQ(NativeSystem().PlatformId(), 2);
}

TEST(LinuxProcesses, ChildIsListedAndOpensWithAllAccess) {
    ChildGroup children;
    const pid_t pid = children.Start(kPauseChild);
    const auto ids = ListedIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), pid), ids.end());
    Handle handle(kProcessAllAccess, pid);
    EXPECT_TRUE(handle.Get());
}

TEST(LinuxProcesses, EnumerationIntoTooSmallBufferFailsWithNeededSize) {
    std::int32_t one[1];
    std::uint32_t needed = 0;
    EXPECT_FALSE(NativeSystem().EnumProcesses(one, needed));
    EXPECT_GT(needed, sizeof one); // this test and its parent at least
}

TEST(LinuxProcesses, OneRetryIsEnoughWhenProcessesStartInBetween) {
    std::vector<std::int32_t> ids(1);
    std::uint32_t needed = 0;
    ASSERT_FALSE(NativeSystem().EnumProcesses(ids, needed));
    // The list gets exactly the size reported, with no spare places added here. For the second
    // call to succeed with up to 32 more processes, the size reported on failure must already
    // leave room for newcomers.
    ids.resize(needed / 4);

    testing::ChildGroup children;
    for (int i = 0; i < 32; ++i)
        children.Start(VELLMARK_PAUSE_CHILD);
    EXPECT_TRUE(NativeSystem().EnumProcesses(ids, needed));
}

TEST(LinuxProcesses, ModulesNamesAndInformationOfAChild) {
    ChildGroup children;
    const pid_t pid = children.Start(kPauseChild);
    // Once paused, the loader has mapped the C library.
    ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    Handle handle(kProcessAllAccess, pid);
    ASSERT_TRUE(handle.Get());
    System& system = NativeSystem();

    bool ok = false;
    const auto modules = Modules(handle.Get(), ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(modules.size(), 2u);
    // The system reports the resolved path, so a symbolic link in the build directory would make a
    // plain comparison fail.
    const std::string canonical = std::filesystem::canonical(kPauseChild).string();
    EXPECT_EQ(system.GetModuleFileNameEx(handle.Get(), modules[0]), canonical);
    // Module 0 stands for the executable, as does the first handle in the list.
    EXPECT_EQ(system.GetModuleFileNameEx(handle.Get(), 0), canonical);
    EXPECT_EQ(system.GetModuleBaseName(handle.Get(), 0), "vellmark-test-PauseChild");
    bool hasLibc = false;
    for (const ModuleHandle module : modules)
        hasLibc = hasLibc || system.GetModuleBaseName(handle.Get(), module) == "libc.so.6";
    EXPECT_TRUE(hasLibc);

    ModuleInfo exe;
    ASSERT_TRUE(system.GetModuleInformation(handle.Get(), 0, exe));
    // A handle is where the module's first executable mapping starts.
    EXPECT_LE(exe.BaseOfDll, modules[0]);
    EXPECT_LT(modules[0], exe.BaseOfDll + exe.SizeOfImage);
    EXPECT_GE(exe.EntryPoint, exe.BaseOfDll);
    EXPECT_LT(exe.EntryPoint, exe.BaseOfDll + exe.SizeOfImage);
    ModuleInfo library;
    ASSERT_TRUE(system.GetModuleInformation(handle.Get(), modules[1], library));
    EXPECT_LE(library.BaseOfDll, modules[1]);
    EXPECT_LT(modules[1], library.BaseOfDll + library.SizeOfImage);

    EXPECT_EQ(system.GetModuleBaseName(handle.Get(), 12345), "");
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    EXPECT_FALSE(system.GetModuleInformation(handle.Get(), 12345, exe));

    std::vector<ModuleHandle> one(1);
    std::uint32_t needed = 0;
    // Even when the call fails, the room there is gets filled, here with the executable, and
    // needed gives the size for all modules.
    EXPECT_FALSE(system.EnumProcessModules(handle.Get(), one, needed));
    EXPECT_EQ(needed, modules.size() * sizeof(ModuleHandle));
    EXPECT_EQ(one[0], modules[0]);
}

TEST(LinuxProcesses, MemoryCountersOfAChildAreSane) {
    ChildGroup children;
    const pid_t pid = children.Start(kPauseChild);
    ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    Handle handle(kProcessQueryInformation | kProcessVmRead, pid);
    for (int round = 0; round < 2; ++round) { // the first may use what the open read
        MemoryCounters counters;
        ASSERT_TRUE(NativeSystem().GetProcessMemoryInfo(handle.Get(), counters));
        EXPECT_GT(counters.WorkingSetSize, 0);
        EXPECT_EQ(counters.WorkingSetSize % 1024, 0);
        EXPECT_GE(counters.PeakWorkingSetSize, counters.WorkingSetSize);
        EXPECT_GT(counters.PageFaultCount, 0);
        EXPECT_GT(counters.PageFileUsage, 0);
        EXPECT_GE(counters.PeakPageFileUsage, counters.PageFileUsage);
        EXPECT_GE(counters.QuotaPeakPagedPoolUsage, counters.QuotaPagedPoolUsage);
        // A ceiling of 1 TiB, far beyond what a paused program holds, so a value scaled up wildly
        // by a wrong unit fails.
        EXPECT_LT(counters.WorkingSetSize, std::int64_t{1} << 40);
    }
}

TEST(LinuxProcesses, WaitTimesOutOnARunningChildAndEndsOnTermination) {
    ChildGroup children;
    const pid_t pid = children.Start(kPauseChild);
    Handle handle(kSynchronize | kProcessTerminate, pid);
    ASSERT_TRUE(handle.Get());
    EXPECT_EQ(NativeSystem().WaitForSingleObject(handle.Get(), 10), kWaitTimeout);
    EXPECT_TRUE(NativeSystem().TerminateProcess(handle.Get(), 0));
    // The return of TerminateProcess does not show that the child has ended; this wait does. It
    // has no time limit, so an end that goes unnoticed would hang the test.
    EXPECT_EQ(NativeSystem().WaitForSingleObject(handle.Get(), kInfinite), kWaitObject0);
}

TEST(LinuxProcesses, RightsNotAskedForAreNotGranted) {
    ChildGroup children;
    const pid_t pid = children.Start(kPauseChild);
    Handle handle(kProcessQueryInformation, pid);
    ASSERT_TRUE(handle.Get());
    // Without kSynchronize the wait has to fail outright; a timeout would look like a running
    // process.
    EXPECT_EQ(NativeSystem().WaitForSingleObject(handle.Get(), 0), kWaitFailed);
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_FALSE(NativeSystem().TerminateProcess(handle.Get(), 0));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    std::vector<ModuleHandle> modules(8);
    std::uint32_t needed = 0;
    EXPECT_FALSE(NativeSystem().EnumProcessModules(handle.Get(), modules, needed));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_TRUE(testing::IsRunning(pid));
}

TEST(LinuxProcesses, EndedChildHeldStaysEndedAndIsGoneOnceReaped) {
    // Started outside a ChildGroup, because the test itself kills and reaps this child.
    const pid_t pid = SpawnProgram(kPauseChild);
    System& system = NativeSystem();
    {
        // The block closes this handle before the PID is opened for the last time. While it is
        // held, opening the PID still succeeds, as the rounds below show.
        Handle held(kProcessAllAccess, pid);
        ASSERT_TRUE(held.Get());
        // Once reaped, the process has no /proc entry, so the answers that follow cannot be read
        // from there any more.
        KillAndReap(pid);
        EXPECT_EQ(system.WaitForSingleObject(held.Get(), 0), kWaitObject0);
        EXPECT_FALSE(system.TerminateProcess(held.Get(), 0));
        EXPECT_EQ(GetLastError(), kErrorAccessDenied);

        // The PID again while it is held: the same, ended process.
        for (int round = 0; round < 2; ++round) {
            // This handle is closed at the end of each round. The second round shows that closing
            // it does not take away what the first handle still holds.
            Handle again(kSynchronize | kProcessTerminate, pid);
            ASSERT_TRUE(again.Get());
            EXPECT_EQ(system.WaitForSingleObject(again.Get(), kInfinite), kWaitObject0);
            EXPECT_FALSE(system.TerminateProcess(again.Get(), 0));
        }
        bool ok = false;
        EXPECT_TRUE(Modules(held.Get(), ok).empty());
        EXPECT_TRUE(ok);
        // The kernel keeps 15 characters of a process name, which cuts vellmark-test-PauseChild to
        // this. The full name comes from the module's path, and an ended process has no modules.
        EXPECT_EQ(system.GetModuleBaseName(held.Get(), 0), "vellmark-test-P");
        MemoryCounters counters;
        EXPECT_TRUE(system.GetProcessMemoryInfo(held.Get(), counters));
        EXPECT_EQ(counters.WorkingSetSize, 0);
    }
    Handle after(kProcessQueryInformation, pid);
    EXPECT_FALSE(after.Get());
    EXPECT_EQ(after.OpenError(), kErrorInvalidParameter);
}

TEST(LinuxProcesses, ZombieGivesNeutralResults) {
    const pid_t pid = SpawnProgram(kPauseChild);
    ::kill(pid, SIGKILL);
    // The kill returns before the child is gone. Waiting for the zombie state makes the checks
    // below independent of timing, and the PID stays taken until the child is reaped.
    AwaitZombie(pid);
    {
        Handle handle(kProcessAllAccess, pid);
        ASSERT_TRUE(handle.Get());
        System& system = NativeSystem();
        bool ok = false;
        EXPECT_TRUE(Modules(handle.Get(), ok).empty());
        EXPECT_TRUE(ok);
        EXPECT_EQ(system.GetModuleBaseName(handle.Get(), 0), "vellmark-test-P");
        EXPECT_EQ(system.GetModuleFileNameEx(handle.Get(), 0), "");
        EXPECT_EQ(GetLastError(), kErrorAccessDenied);
        MemoryCounters counters;
        EXPECT_TRUE(system.GetProcessMemoryInfo(handle.Get(), counters));
        EXPECT_EQ(counters.WorkingSetSize, 0);
        EXPECT_EQ(system.WaitForSingleObject(handle.Get(), 1000), kWaitObject0);
        EXPECT_FALSE(system.TerminateProcess(handle.Get(), 0));
        EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    }
    int status = 0;
    // The child must still be there to reap: had the services collected it themselves, waitpid
    // would fail here.
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
}

TEST(LinuxProcesses, KernelThreadGivesNeutralResults) {
    // kthreadd is PID 2 where the kernel's threads are visible.
    if (testing::ProcessState(2) == '\0')
        GTEST_SKIP() << "no kernel thread is visible";
    // kthreadd is root's: a normal user may not signal it, so the right to
    // end it is refused; it has no memory to hide, so reading is allowed.
    const std::uint32_t read = kProcessQueryInformation | kProcessVmRead;
    const bool privileged = ::geteuid() == 0;
    if (!privileged) {
        Handle refused(read | kProcessTerminate, 2);
        EXPECT_FALSE(refused.Get());
        EXPECT_EQ(refused.OpenError(), kErrorAccessDenied);
    }
    // Root asks for the right to end the thread and gets it, so the refusal at the end of the test
    // is about the kernel thread itself. For another user it follows from the missing right.
    Handle handle(privileged ? read | kProcessTerminate : read, 2);
    ASSERT_TRUE(handle.Get());
    System& system = NativeSystem();
    bool ok = false;
    EXPECT_TRUE(Modules(handle.Get(), ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_EQ(system.GetModuleBaseName(handle.Get(), 0), "kthreadd");
    EXPECT_EQ(system.GetModuleFileNameEx(handle.Get(), 0), "");
    MemoryCounters counters;
    EXPECT_TRUE(system.GetProcessMemoryInfo(handle.Get(), counters));
    EXPECT_EQ(counters.WorkingSetSize, 0);
    EXPECT_EQ(counters.PageFaultCount, 0);
    EXPECT_FALSE(system.TerminateProcess(handle.Get(), 0));
}

TEST(LinuxProcesses, InvalidIdsThreadsAndHandles) {
    System& system = NativeSystem();
    // To kill(), 0, -1 and -100 mean whole groups of processes, so they must not pass as PIDs.
    // 0x7FFFFFFF is above the highest PID Linux gives out.
    for (const std::int32_t pid : {0, -1, -100, 0x7FFFFFFF}) {
        Handle handle(kProcessQueryInformation, pid);
        EXPECT_FALSE(handle.Get()) << pid;
        EXPECT_EQ(handle.OpenError(), kErrorInvalidParameter) << pid;
    }

    // A thread's ID is not a process ID.
    std::promise<long> tid;
    std::promise<void> done;
    // The thread hands over its ID and then waits for done, so that it is alive while its ID is
    // opened. Linux has a /proc directory for a thread's ID too, so the directory's existence does
    // not prove a process.
    std::thread thread([&] {
        tid.set_value(::syscall(SYS_gettid));
        done.get_future().wait();
    });
    {
        Handle handle(kProcessQueryInformation, static_cast<std::int32_t>(tid.get_future().get()));
        EXPECT_FALSE(handle.Get());
        EXPECT_EQ(handle.OpenError(), kErrorInvalidParameter);
    }
    // This has to come before the join, or both threads would wait for each other.
    done.set_value();
    thread.join();

    // A value no open returned here. Closing it, or an empty handle, has to pass quietly, while
    // the calls that need a process report failure.
    const ProcessHandle bogus{0x7777};
    system.CloseHandle(bogus);
    system.CloseHandle(ProcessHandle{});
    EXPECT_EQ(system.WaitForSingleObject(bogus, 0), kWaitFailed);
    EXPECT_FALSE(system.TerminateProcess(bogus, 0));
    EXPECT_EQ(system.GetModuleBaseName(bogus, 0), "");
    MemoryCounters counters;
    EXPECT_FALSE(system.GetProcessMemoryInfo(bogus, counters));
}

TEST(LinuxProcesses, DescriptorCountStaysConstantOverRounds) {
    ChildGroup children;
    for (int i = 0; i < 5; ++i)
        children.Start(kPauseChild);
    System& system = NativeSystem();
    // A failed ASSERT leaves just this lambda, not the test, so later rounds still run.
    auto round = [&] {
        const auto ids = ListedIds();
        for (const std::int32_t pid : children.Pids()) {
            ASSERT_NE(std::find(ids.begin(), ids.end(), pid), ids.end());
            Handle handle(kProcessAllAccess, pid);
            ASSERT_TRUE(handle.Get());
            bool ok = false;
            Modules(handle.Get(), ok);
            MemoryCounters counters;
            system.GetProcessMemoryInfo(handle.Get(), counters);
            system.GetModuleBaseName(handle.Get(), 0);
            system.WaitForSingleObject(handle.Get(), 0);
        }
    };
    // One round goes first and is not counted, so descriptors opened once and then kept are
    // already part of the baseline. After that, 100 rounds with 5 children make 500 opens, and a
    // single descriptor lost per open would show as 500 more.
    round();
    const int before = testing::OpenDescriptorCount();
    for (int i = 0; i < 100; ++i)
        round();
    EXPECT_EQ(testing::OpenDescriptorCount(), before);
}

} // namespace
} // namespace vellmark

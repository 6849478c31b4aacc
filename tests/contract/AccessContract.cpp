// SPDX-License-Identifier: MIT
// Opening processes, and what a handle's rights allow: 87 where there is
// no process to open, 5 where the access is refused or the handle lacks
// the right that a call needs.
#include "tests/contract/SeamContract.h"

#include <functional>

namespace vellmark::contract {
namespace {

// Checks what OpenProcess, and the calls that take its handle, report when they are refused. Two
// tests call OpenProcess directly and expect no handle; the third opens a waiting process with too
// few rights and tries one call after another through such handles. The last error is cleared
// before each checked call, so that a code left by an earlier one cannot pass for the expected
// one. The masks here range from full access to synchronize alone, because 87 must not depend on
// the rights asked for.
constexpr std::uint32_t kMasks[] = {kProcessAllAccess, kProcessQueryInformation | kProcessVmRead,
                                    kProcessQueryInformation, kSynchronize,
                                    kSynchronize | kProcessTerminate};

TEST_P(SeamContract, OpeningTheIdleProcessOrAnUnusedIdFailsWith87) {
    // Two IDs with five masks each make ten opens.
    for (const std::int32_t pid : {0, world().UnusedId()}) {
        for (const std::uint32_t access : kMasks) {
            SCOPED_TRACE(::testing::Message() << "process " << pid << ", access " << access);
            SetLastError(0);
            EXPECT_FALSE(system().OpenProcess(access, false, pid));
            EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
        }
    }
}

TEST_P(SeamContract, AProcessThatRefusesAccessCannotBeOpenedForItAndFailsWith5) {
    const std::optional<std::int32_t> pid = world().DenyingProcess();
    if (!pid)
        GTEST_SKIP() << "this world has no process that refuses termination";
    // Both masks include termination, the access that DenyingProcess promises is refused; a mask
    // without it might be granted.
    for (const std::uint32_t access : {kProcessAllAccess, kSynchronize | kProcessTerminate}) {
        SCOPED_TRACE(::testing::Message() << "access " << access);
        SetLastError(0);
        EXPECT_FALSE(system().OpenProcess(access, false, *pid));
        EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    }
}

// Calls signal failure differently (false, kWaitFailed or a priority class of 0), so each row
// turns its own sign into one bool. A wait of 0 ms that was allowed would give kWaitTimeout, which
// does not count as failed.
struct RightfulCall {
    const char* name;
    std::uint32_t openedWith; // every right but the one the call needs
    // Makes the call; true when it failed.
    std::function<bool(System&, ProcessHandle)> fails;
};

TEST_P(SeamContract, ACallThroughAHandleWithoutTheRightItNeedsFailsWith5) {
    const std::int32_t pid = world().StartWaiting();
    const RightfulCall calls[] = {
        {"TerminateProcess", kSynchronize | kProcessQueryInformation | kProcessSetInformation,
         [](System& s, ProcessHandle h) { return !s.TerminateProcess(h, 0); }},
        {"WaitForSingleObject", kProcessQueryInformation | kProcessTerminate,
         [](System& s, ProcessHandle h) { return s.WaitForSingleObject(h, 0) == kWaitFailed; }},
        {"GetProcessMemoryInfo", kSynchronize | kProcessTerminate,
         [](System& s, ProcessHandle h) {
             MemoryCounters counters;
             return !s.GetProcessMemoryInfo(h, counters);
         }},
        {"GetProcessCreationTime", kSynchronize | kProcessTerminate,
         [](System& s, ProcessHandle h) {
             std::uint64_t time = 0;
             return !s.GetProcessCreationTime(h, time);
         }},
        {"QueryFullProcessImageName", kSynchronize | kProcessTerminate,
         [](System& s, ProcessHandle h) {
             std::string path;
             return !s.QueryFullProcessImageName(h, path);
         }},
        {"EnumProcessModules", kSynchronize | kProcessTerminate,
         [](System& s, ProcessHandle h) {
             // Too short a list can fail the call as well, so the buffer has room for more than
             // one module.
             std::vector<ModuleHandle> modules(64);
             std::uint32_t needed = 0;
             return !s.EnumProcessModules(h, modules, needed);
         }},
        {"SetPriorityClass", kProcessQueryInformation | kSynchronize,
         [](System& s, ProcessHandle h) { return !s.SetPriorityClass(h, kIdlePriorityClass); }},
        {"GetPriorityClass", kSynchronize | kProcessTerminate,
         [](System& s, ProcessHandle h) { return s.GetPriorityClass(h) == 0; }},
    };
    for (const RightfulCall& call : calls) {
        SCOPED_TRACE(call.name);
        const auto handle = Open(call.openedWith, pid);
        // Tests the opened process, not the unique_ptr around it. Without a handle the call would
        // fail for another reason than the missing right.
        ASSERT_TRUE(*handle);
        SetLastError(0);
        EXPECT_TRUE(call.fails(system(), handle->get()));
        EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    }
    // The refused TerminateProcess must also have had no effect.
    EXPECT_TRUE(world().Running(pid));
}

} // namespace
} // namespace vellmark::contract

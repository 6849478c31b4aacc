// SPDX-License-Identifier: MIT
// Waits, termination, and a handle that outlives its process.
//
// A handle names one process for as long as it is open. Once that process
// has ended, waits on the handle succeed at once and its creation time
// still reads the same; terminating through it ends nothing (it fails with
// 5 on the simulated system and on Linux; Windows reports success and does
// nothing). While a handle is open, Windows never gives the process's ID
// to another process; where a system does (Linux), nothing done through
// the handle reaches the newer process, and opening the ID again gives
// either the ended process or the newer one, which their creation times
// tell apart.
//
// The creation time is in the system's own units and ticks: 100 ns on
// Windows, clock ticks of 10 ms on Linux. Processes that started more
// than a tick apart have different creation times; two that started
// within one tick may share one, and their IDs tell them apart.
#include "tests/contract/SeamContract.h"

namespace vellmark::contract {
namespace {

constexpr std::uint32_t kHolding = kSynchronize | kProcessTerminate | kProcessQueryInformation;
constexpr std::uint32_t kMoreThanATickMs = 30;

std::uint64_t CreationTime(System& system, ProcessHandle handle) {
    std::uint64_t time = 0;
    EXPECT_TRUE(system.GetProcessCreationTime(handle, time));
    return time;
}

TEST_P(SeamContract, WaitsTimeOutWhileTheProcessRunsAndSucceedOnceItIsTerminated) {
    const std::int32_t pid = world().StartWaiting();
    const auto handle = Open(kHolding, pid);
    ASSERT_TRUE(*handle);
    EXPECT_EQ(system().WaitForSingleObject(handle->get(), 0), kWaitTimeout);
    EXPECT_EQ(system().WaitForSingleObject(handle->get(), 50), kWaitTimeout);
    EXPECT_TRUE(world().Running(pid));

    EXPECT_TRUE(system().TerminateProcess(handle->get(), 0));
    EXPECT_TRUE(EndsWithin(handle->get()));
    EXPECT_EQ(system().WaitForSingleObject(handle->get(), 0), kWaitObject0);
    EXPECT_EQ(system().WaitForSingleObject(handle->get(), kInfinite), kWaitObject0);
    EXPECT_FALSE(world().Running(pid));
}

// A process that draws through no display, and an ID that names none, may
// be asked by the system's own request: no backend calls them display
// clients.
TEST_P(SeamContract, AProcessWithoutADisplayIsNoDisplayClient) {
    const std::int32_t pid = world().StartWaiting();
    EXPECT_FALSE(system().IsDisplayClient(pid));
    EXPECT_FALSE(system().IsDisplayClient(world().UnusedId()));
    EXPECT_FALSE(system().IsDisplayClient(0));
}

TEST_P(SeamContract, AHandleOutlivesItsProcess) {
    const std::int32_t pid = world().StartWaiting();
    const std::int32_t bystander = world().StartWaiting();
    const auto handle = Open(kHolding, pid);
    ASSERT_TRUE(*handle);
    const std::uint64_t created = CreationTime(system(), handle->get());

    world().EndFromOutside(pid);
    EXPECT_EQ(system().WaitForSingleObject(handle->get(), 0), kWaitObject0);
    EXPECT_EQ(system().WaitForSingleObject(handle->get(), kInfinite), kWaitObject0);
    EXPECT_EQ(CreationTime(system(), handle->get()), created);
    SetLastError(0);
    if (!system().TerminateProcess(handle->get(), 0)) {
        EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    }
    EXPECT_TRUE(world().Running(bystander));
}

TEST_P(SeamContract, TheIdOfAHeldProcessGivenOutAgainNeverReachesTheNewProcess) {
    const std::int32_t pid = world().StartWaiting();
    const auto handle = Open(kHolding, pid);
    ASSERT_TRUE(*handle);
    const std::uint64_t created = CreationTime(system(), handle->get());
    world().EndFromOutside(pid);
    const std::optional<std::int32_t> newcomer = world().ReuseId(pid);
    if (!newcomer)
        GTEST_SKIP() << "this world gives no held process's ID out again (Windows never does; "
                        "the Linux world does so in a PID namespace of its own)";
    ASSERT_EQ(*newcomer, pid);

    EXPECT_EQ(system().WaitForSingleObject(handle->get(), 0), kWaitObject0);
    EXPECT_EQ(CreationTime(system(), handle->get()), created);
    system().TerminateProcess(handle->get(), 0);
    EXPECT_TRUE(world().Running(pid));

    const auto again = Open(kSynchronize | kProcessQueryInformation, pid);
    if (*again) {
        const bool theEndedOne = CreationTime(system(), again->get()) == created;
        EXPECT_EQ(system().WaitForSingleObject(again->get(), 0),
                  theEndedOne ? kWaitObject0 : kWaitTimeout);
    }
}

TEST_P(SeamContract, TheCreationTimeIsOneProcesssOwn) {
    const std::int32_t pid = world().StartWaiting();
    const auto first = Open(kProcessQueryInformation, pid);
    const auto second = Open(kProcessQueryInformation | kSynchronize, pid);
    ASSERT_TRUE(*first);
    ASSERT_TRUE(*second);
    const std::uint64_t created = CreationTime(system(), first->get());
    EXPECT_EQ(CreationTime(system(), second->get()), created);

    world().Pause(kMoreThanATickMs);
    EXPECT_EQ(CreationTime(system(), first->get()), created);
    const auto later = Open(kProcessQueryInformation, world().StartWaiting());
    ASSERT_TRUE(*later);
    EXPECT_NE(CreationTime(system(), later->get()), created);
}

} // namespace
} // namespace vellmark::contract

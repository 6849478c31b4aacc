// SPDX-License-Identifier: MIT
// What the system tells of a process without the usual rights: through the
// limited query right its image path, counters and creation time; through
// the system's own process list, without opening it, its image name and
// counters.
#include "tests/contract/SeamContract.h"

#include <algorithm>

namespace vellmark::contract {
namespace {

const ListedProcess* Find(const std::vector<ListedProcess>& listed, std::int32_t pid) {
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [pid](const ListedProcess& each) { return each.pid == pid; });
    return found != listed.end() ? &*found : nullptr;
}

TEST_P(SeamContract, TheLimitedQueryRightGivesTheImagePathTheCountersAndTheCreationTime) {
    const std::int32_t pid = world().StartWaiting();
    const auto handle = Open(kProcessQueryLimitedInformation, pid);
    ASSERT_TRUE(*handle);
    std::string path;
    ASSERT_TRUE(system().QueryFullProcessImageName(handle->get(), path));
    EXPECT_EQ(path, world().WaitingPath());
    MemoryCounters counters;
    ASSERT_TRUE(system().GetProcessMemoryInfo(handle->get(), counters));
    EXPECT_GT(counters.WorkingSetSize, 0);
    std::uint64_t started = 0;
    EXPECT_TRUE(system().GetProcessCreationTime(handle->get(), started));
    EXPECT_NE(started, 0u);
}

TEST_P(SeamContract, TheSystemListNamesAndMeasuresEveryProcessWithoutOpeningIt) {
    const std::int32_t pid = world().StartWaiting();
    const std::int32_t ended = world().StartWaiting();
    world().EndFromOutside(ended);
    std::vector<ListedProcess> listed(3); // what it held before goes
    ASSERT_TRUE(system().QuerySystemProcessList(listed));

    const ListedProcess* waiting = Find(listed, pid);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->imageName, world().WaitingBaseName());
    EXPECT_GT(waiting->counters.WorkingSetSize, 0);
    EXPECT_GE(waiting->counters.PeakWorkingSetSize, waiting->counters.WorkingSetSize);
    EXPECT_EQ(Find(listed, ended), nullptr);
    // A creation time, where the list gives one, is the process's own.
    if (waiting->creationTime != 0) {
        const auto handle = Open(kProcessQueryInformation, pid);
        std::uint64_t started = 0;
        ASSERT_TRUE(system().GetProcessCreationTime(handle->get(), started));
        EXPECT_EQ(waiting->creationTime, started);
    }
    const auto distinct = std::count_if(listed.begin(), listed.end(),
                                        [&](const ListedProcess& each) { return each.pid == pid; });
    EXPECT_EQ(distinct, 1);
}

} // namespace
} // namespace vellmark::contract

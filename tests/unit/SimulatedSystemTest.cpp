// SPDX-License-Identifier: MIT
// The simulated system keeps the seam's contract; the other tests rely on it.
#include "platform/LastError.h"
#include "tests/unit/SimFixture.h"

#include <gmock/gmock.h>

namespace vellmark {
namespace {

using ::testing::ElementsAre;

TEST_F(SimTest, AnEnumerationThatDoesNotFitFillsWhatFitsAndAsksForTheWholeSize) {
    sim.SetProcessList({10, 20, 30});
    std::vector<std::int32_t> ids(2);
    std::uint32_t needed = 0;
    EXPECT_FALSE(sim.EnumProcesses(ids, needed));
    EXPECT_EQ(needed, 12u);
    EXPECT_THAT(ids, ElementsAre(10, 20));

    ids.resize(4);
    EXPECT_TRUE(sim.EnumProcesses(ids, needed));
    EXPECT_EQ(needed, 12u);
}

TEST_F(SimTest, InjectedFailuresLastTheirCountAndSetTheLastError) {
    sim.AddProcess(7);
    sim.FailNext("OpenProcess", 31, 2);
    EXPECT_FALSE(sim.OpenProcess(kProcessQueryInformation, false, 7));
    EXPECT_EQ(GetLastError(), 31u);
    EXPECT_FALSE(sim.OpenProcess(kProcessQueryInformation, false, 7));
    const ProcessHandle handle = sim.OpenProcess(kProcessQueryInformation, false, 7);
    EXPECT_TRUE(handle);
    sim.CloseHandle(handle);
    EXPECT_EQ(sim.OpenHandleCount(), 0u);
}

TEST_F(SimTest, HandlesGrantOnlyTheAccessAskedFor) {
    sim.AddProcess(7).AddModules(2);
    const ProcessHandle handle = sim.OpenProcess(kProcessQueryInformation, false, 7);
    std::vector<ModuleHandle> modules(4);
    std::uint32_t needed = 0;
    EXPECT_FALSE(sim.EnumProcessModules(handle, modules, needed));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    MemoryCounters counters;
    EXPECT_TRUE(sim.GetProcessMemoryInfo(handle, counters));
    sim.CloseHandle(handle);
    sim.CloseHandle(handle);
    EXPECT_EQ(sim.StrayCloseCount(), 1);
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// The simulated system keeps the seam's contract; the other tests rely on it.
#include "platform/LastError.h"
#include "tests/unit/SimFixture.h"

#include <gmock/gmock.h>

namespace vellmark {
namespace {

using ::testing::ElementsAre;

// The simulated order of text: case folded where a capital and its small
// letter are one code point each, then by code point.
TEST_F(SimTest, TextComparesWithCaseFoldedByCodePoint) {
    EXPECT_EQ(sim.CompareStringEx("Apple", "apple"), 0);
    EXPECT_LT(sim.CompareStringEx("apple", "Banana"), 0);
    EXPECT_GT(sim.CompareStringEx("cherry", "Banana"), 0);
    EXPECT_LT(sim.CompareStringEx("ab", "abc"), 0);
    EXPECT_GT(sim.CompareStringEx("\xC3\x84pfel", "zeta"), 0) << "by code point, not by language";
    EXPECT_EQ(sim.CompareStringEx("\xC3\x84", "\xC3\xA4"), 0); // A with diaeresis
    EXPECT_NE(sim.CompareStringEx("\xC4\xB0", "i"), 0) << "the dotted capital I stays itself";
    EXPECT_EQ(sim.CompareStringEx("\xC5\xB8", "\xC3\xBF"), 0); // Y with diaeresis
    EXPECT_EQ(sim.CompareStringEx("\xC5\x81", "\xC5\x82"), 0); // L with stroke
    EXPECT_LT(sim.CompareStringEx("\xC3\x97", "\xC3\xB7"), 0); // times is no letter
    EXPECT_GT(sim.CompareStringEx("\xFF", "\xF4\x8F\xBF\xBF"), 0) << "not UTF-8: above all";
    EXPECT_THAT(sim.Calls(), ::testing::IsEmpty());
}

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

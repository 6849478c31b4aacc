// SPDX-License-Identifier: MIT
// Processes whose access list refuses what is asked: a record without a
// handle, a priority that is only read where it may not be set. (wine
// grants the right to wait on a process whatever its access list says.)
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "inventory/CProcesses.h"
#include "platform/System.h"
#include "tests/win32/Win32Test.h"

namespace vellmark::win32_testing {
namespace {

TEST(Win32Denied, ARecordOfAProcessThatRefusesEveryMaskHoldsNoHandle) {
    HelperProcess helper(kWaiting, nullptr, SW_SHOWNORMAL, SYNCHRONIZE);
    CProcesses processes;
    ASSERT_TRUE(processes.Valid(helper.Pid()));
    const auto record = processes.Item(0, helper.Pid());
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->hProcess());
    EXPECT_EQ(record->ModuleName(), "");
    EXPECT_EQ(record->WorkingSetSize(), 0);
}

TEST(Win32Denied, APriorityIsOnlyReadWhereItMayNotBeSetAndNotReadWithoutQueryAccess) {
    // The limited form goes with the query right, as Windows grants it.
    HelperProcess readable(kWaiting, nullptr, SW_SHOWNORMAL,
                           PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION);
    EXPECT_EQ(MTermProc::ProcessPriority(readable.Pid(), {}, kIdlePriorityClass),
              static_cast<std::int32_t>(kNormalPriorityClass));
    HelperProcess closed(kWaiting, nullptr, SW_SHOWNORMAL, SYNCHRONIZE);
    EXPECT_EQ(MTermProc::ProcessPriority(closed.Pid(), {}, kIdlePriorityClass), 0);
}

} // namespace
} // namespace vellmark::win32_testing

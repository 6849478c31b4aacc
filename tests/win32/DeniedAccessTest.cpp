// SPDX-License-Identifier: MIT
// Processes whose access list refuses what is asked: records that reach as
// far as the system lets them, a priority that is only read where it may
// not be set. (wine grants the right to wait on a process whatever its
// access list says.)
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "inventory/CProcesses.h"
#include "platform/System.h"
#include "tests/win32/Win32Test.h"

namespace vellmark::win32_testing {
namespace {

// Refused the three masks, a process is still named and measured: through
// the limited query right where it grants that, else from the system's
// process list, with no handle.
TEST(Win32Denied, AProcessThatRefusesTheThreeMasksIsNamedAndMeasured) {
    HelperProcess limited(kWaiting, nullptr, SW_SHOWNORMAL,
                          PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE);
    HelperProcess waitOnly(kWaiting, nullptr, SW_SHOWNORMAL, SYNCHRONIZE);
    CProcesses processes;
    for (const HelperProcess* helper : {&limited, &waitOnly}) {
        const bool hasLimitedRight = helper == &limited;
        SCOPED_TRACE(hasLimitedRight ? "limited query right" : "right to wait alone");
        ASSERT_TRUE(processes.Valid(helper->Pid()));
        const auto record = processes.Item(0, helper->Pid());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(static_cast<bool>(record->hProcess()), hasLimitedRight);
        EXPECT_EQ(record->ModuleName(), Utf8(kWaiting));
        EXPECT_EQ(record->ModuleName(1, true), hasLimitedRight ? Utf8(HelperPath(kWaiting)) : "");
        EXPECT_GT(record->WorkingSetSize(), 0);
        EXPECT_EQ(record->ModuleCount(), 0);
        EXPECT_NE(record->CreationTime(), 0u);
        EXPECT_EQ(record->OpenError(), hasLimitedRight ? 0u : kErrorAccessDenied);
    }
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

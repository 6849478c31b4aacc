// SPDX-License-Identifier: MIT
// Processes whose access list refuses what is asked: records that reach as
// far as the system lets them, endings that ask their windows and tell a
// refused termination, a priority that is only read where it may not be
// set. (wine grants the right to wait on a process whatever its access
// list says, so a process that grants nothing at all is not made here.)
#include "ending/EndingUi.h"
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "inventory/CProcesses.h"
#include "platform/ErrorCodes.h"
#include "platform/System.h"
#include "tests/unit/ScriptedEndingUi.h"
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

struct FewRightsCase {
    const char* name;
    const wchar_t* program;
    const wchar_t* readyClass;
    DWORD rights;
    std::size_t dialogs;
    bool ended;
    std::uint32_t error;
    std::optional<DWORD> exitCode; // none: still running
};

void PrintTo(const FewRightsCase& row, std::ostream* out) {
    *out << row.name;
}

class Win32FewRights : public WindowedTest, public ::testing::WithParamInterface<FewRightsCase> {};

// The record's ending asks the windows of a process that grants few
// rights (a close request needs none on the process) and waits for it;
// one that stays brings the dialog, and the refused "End Now" is told,
// never reported as ended.
TEST_P(Win32FewRights, TheEndingAsksItsWindowsAndTellsARefusal) {
    const FewRightsCase& row = GetParam();
    HelperProcess helper(row.program, row.readyClass, SW_SHOWNORMAL, row.rights);
    test::ScriptedEndingUi ui;
    ui.scripts = {test::DialogScript{.answer = test::Answer::EndNow, .afterPumps = 1}};
    const ScopedEndingUi installed(ui);
    CProcesses processes;
    ASSERT_TRUE(processes.Valid(helper.Pid()));
    const auto record = processes.Item(0, helper.Pid());
    ASSERT_NE(record, nullptr);
    const EndingOutcome outcome = record->End(row.dialogs == 0 ? 5000 : 300, "helper");
    EXPECT_EQ(ui.Dialogs().size(), row.dialogs);
    EXPECT_EQ(outcome.ended, row.ended);
    EXPECT_EQ(outcome.error, row.error);
    if (row.exitCode) {
        EXPECT_EQ(helper.AwaitExit(), row.exitCode);
    } else {
        EXPECT_TRUE(helper.Running());
    }
}

constexpr DWORD kWaitOnly = SYNCHRONIZE;
constexpr DWORD kLimited = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;

INSTANTIATE_TEST_SUITE_P(
    Grants, Win32FewRights,
    ::testing::Values(FewRightsCase{"WaitOnlyWindowCloses", kCloses, kClosesClass, kWaitOnly, 0,
                                    true, 0, kMainClosed},
                      FewRightsCase{"LimitedWindowCloses", kCloses, kClosesClass, kLimited, 0, true,
                                    0, kMainClosed},
                      FewRightsCase{"WaitOnlyWindowStays", kIgnores, kIgnoresClass, kWaitOnly, 1,
                                    false, kErrorAccessDenied, std::nullopt},
                      FewRightsCase{"LimitedWindowStays", kIgnores, kIgnoresClass, kLimited, 1,
                                    false, kErrorAccessDenied, std::nullopt},
                      FewRightsCase{"WaitOnlyNoWindow", kWaiting, nullptr, kWaitOnly, 1, false,
                                    kErrorAccessDenied, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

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

// SPDX-License-Identifier: MIT
// Ending the helpers: close requests to their unowned top-level windows,
// hidden ones too and owned ones never, and the "End Program" question for
// the one that does not go, asked after the delay and answered by script.
#include "ending/EndingUi.h"
#include "ending/MTermProc.h"
#include "tests/unit/ScriptedEndingUi.h"
#include "tests/win32/Win32Test.h"

#include <chrono>

namespace vellmark::win32_testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kClockTickMs = 16;

struct EndingCase {
    const char* name;
    const wchar_t* program;
    const wchar_t* readyClass;
    test::Answer answer;
    std::int32_t delayMs;
    bool result;
    std::size_t dialogs;
    std::optional<DWORD> exitCode; // none: still running
};

void PrintTo(const EndingCase& row, std::ostream* out) {
    *out << row.name;
}

class Win32Ending : public WindowedTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(Win32Ending, TheCloseRequestOrTheAnswerDecides) {
    const EndingCase& row = GetParam();
    HelperProcess helper(row.program, row.readyClass);
    test::ScriptedEndingUi ui;
    ui.scripts = {test::DialogScript{.answer = row.answer, .afterPumps = 1}};
    std::optional<Clock::time_point> asked;
    ui.onPump = [&](int) {
        if (!asked)
            asked = Clock::now();
    };
    const ScopedEndingUi installed(ui);

    const auto start = Clock::now();
    EXPECT_EQ(MTermProc::EndProcess(helper.Pid(), row.delayMs, "", {}), row.result);
    ASSERT_EQ(ui.Dialogs().size(), row.dialogs);
    if (row.dialogs > 0) {
        EXPECT_EQ(ui.Dialogs()[0]->prompt, 0);
        ASSERT_TRUE(asked);
        // A timed wait may end up to a clock tick early.
        EXPECT_GE(*asked - start, std::chrono::milliseconds(row.delayMs - kClockTickMs));
    }
    if (row.exitCode) {
        EXPECT_EQ(helper.AwaitExit(), row.exitCode);
    } else {
        EXPECT_TRUE(helper.Running());
    }
}

// The owned window's helper exits with kMainClosed only if its owned
// window got no close request.
INSTANTIATE_TEST_SUITE_P(
    Helpers, Win32Ending,
    ::testing::Values(EndingCase{"Closes", kCloses, kClosesClass, test::Answer::EndNow, 5000, true,
                                 0, kMainClosed},
                      EndingCase{"HiddenUnowned", kHidden, kHiddenClass, test::Answer::EndNow, 5000,
                                 true, 0, kMainClosed},
                      EndingCase{"OwnedByHidden", kOwned, kOwnedClass, test::Answer::EndNow, 5000,
                                 true, 0, kMainClosed},
                      EndingCase{"IgnoresEndNow", kIgnores, kIgnoresClass, test::Answer::EndNow,
                                 500, true, 1, DWORD{0}},
                      EndingCase{"IgnoresCancel", kIgnores, kIgnoresClass, test::Answer::Cancel,
                                 500, false, 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellmark::win32_testing

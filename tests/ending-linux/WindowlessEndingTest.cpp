// SPDX-License-Identifier: MIT
// Ending processes that have no window: they are asked by SIGTERM, and the
// dialog comes only for one that does not go.
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "tests/ending-linux/RealEnding.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>

namespace vellmark {
namespace {

using testing::Child;
using testing::kDialogDelayMs;
using testing::KilledBy;
using testing::ScriptedAnswer;

class WindowlessEnding : public ::testing::Test {
protected:
    // No display: no process has a window.
    void SetUp() override { ::unsetenv("DISPLAY"); }
};

TEST_F(WindowlessEnding, AProcessThatTakesSigtermEndsWithoutADialog) {
    ScriptedAnswer ui(test::Answer::EndNow);
    Child sleeper("/bin/sleep", {"30"});
    EXPECT_TRUE(MTermProc::EndProcess(sleeper.Pid(), kDialogDelayMs, "", {}));
    EXPECT_EQ(ui.DialogCount(), 0u);
    EXPECT_TRUE(KilledBy(sleeper.AwaitExit(), SIGTERM));
}

struct StubbornCase {
    const char* name;
    test::Answer answer;
    bool ended;
};

void PrintTo(const StubbornCase& row, std::ostream* out) {
    *out << row.name;
}

class StubbornProcess : public WindowlessEnding,
                        public ::testing::WithParamInterface<StubbornCase> {};

TEST_P(StubbornProcess, BringsTheDialogWhoseAnswerDecides) {
    const StubbornCase& row = GetParam();
    ScriptedAnswer ui(row.answer);
    const auto child = testing::StartEndingChild(/*ignoreTerm=*/true);
    EXPECT_EQ(MTermProc::EndProcess(child->Pid(), kDialogDelayMs, "", {}), row.ended);
    EXPECT_EQ(ui.DialogCount(), 1u);
    if (row.ended) {
        EXPECT_TRUE(KilledBy(child->AwaitExit(), SIGKILL));
    } else {
        EXPECT_TRUE(child->Running());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StubbornProcess,
    ::testing::Values(StubbornCase{"EndNowKillsIt", test::Answer::EndNow, true},
                      StubbornCase{"CancelSparesIt", test::Answer::Cancel, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowlessEnding, ARecordEndsItsProcessTheSameWay) {
    ScriptedAnswer ui(test::Answer::EndNow);
    const auto child = testing::StartEndingChild(/*ignoreTerm=*/true);
    CProcess record;
    record.SetProcessID(child->Pid());
    EXPECT_TRUE(record.Terminate(kDialogDelayMs));
    EXPECT_EQ(ui.DialogCount(), 1u);
    EXPECT_TRUE(KilledBy(child->AwaitExit(), SIGKILL));
}

// Linux hosts no virtual DOS machines: a program that merely carries the
// machine's file name is ended like any other, and "&End Now" is offered.
TEST_F(WindowlessEnding, AProgramNamedLikeTheDosMachineIsEndedLikeAnyOther) {
    ScriptedAnswer ui(test::Answer::EndNow);
    const testing::ProgramCopy named(VELLMARK_ENDING_CHILD, "ntvdm.exe");
    const auto child = testing::StartEndingChild(/*ignoreTerm=*/true, 0, named.Path());
    CProcess record;
    record.SetProcessID(child->Pid());
    ASSERT_EQ(record.ModuleName(), "ntvdm.exe");
    EXPECT_EQ(record.VDM(), MTermProc::kOrdinaryProcess);
    EXPECT_TRUE(record.Terminate(kDialogDelayMs));
    EXPECT_EQ(ui.DialogCount(), 1u);
    EXPECT_TRUE(KilledBy(child->AwaitExit(), SIGKILL));
}

} // namespace
} // namespace vellmark

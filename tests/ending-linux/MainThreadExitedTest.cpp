// SPDX-License-Identifier: MIT
// A process whose main thread has exited while its other threads run on:
// the kernel shows its main thread as a zombie, yet the process runs. It
// is listed with its memory and modules, and ended like any other.
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "tests/ending-linux/RealEnding.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace vellmark {
namespace {

using testing::EndingChildKind;
using testing::kDialogDelayMs;
using testing::KilledBy;
using testing::ScriptedAnswer;

constexpr int kMegabytes = 48;

class MainThreadExited : public ::testing::Test {
protected:
    // No display: no process has a window.
    void SetUp() override { ::unsetenv("DISPLAY"); }
    static EndingChildKind Kind(bool ignoreTerm) {
        return {.ignoreTerm = ignoreTerm,
                .extraThreads = 2,
                .megabytes = kMegabytes,
                .mainThreadExits = true};
    }
};

TEST_F(MainThreadExited, IsListedWithTheMemoryAndModulesOfItsLiveThreads) {
    const auto child = testing::StartEndingChild(Kind(false));
    CProcess record;
    record.SetProcessID(child->Pid());
    ASSERT_TRUE(record.hProcess());
    EXPECT_GE(record.WorkingSetSize(), std::int64_t{kMegabytes} << 20);
    EXPECT_GE(record.ModuleCount(), 2); // the program and its C library at least
    EXPECT_EQ(record.ModuleName(), "vellmark-test-EndingChild");
    EXPECT_FALSE(MTermProc::WaitForProcessExit(child->Pid(), 0));
}

TEST_F(MainThreadExited, IsAskedBySigtermAndEndsWithoutADialog) {
    ScriptedAnswer ui(test::Answer::Cancel);
    const auto child = testing::StartEndingChild(Kind(false));
    CProcess record;
    record.SetProcessID(child->Pid());
    EXPECT_TRUE(record.Terminate(kDialogDelayMs));
    EXPECT_EQ(ui.DialogCount(), 0u);
    EXPECT_TRUE(KilledBy(child->AwaitExit(), SIGTERM));
}

TEST_F(MainThreadExited, ThatIgnoresSigtermBringsTheDialogWhoseAnswerDecides) {
    for (const auto answer : {test::Answer::Cancel, test::Answer::EndNow}) {
        ScriptedAnswer ui(answer);
        const auto child = testing::StartEndingChild(Kind(true));
        CProcess record;
        record.SetProcessID(child->Pid());
        const EndingOutcome outcome = record.End(kDialogDelayMs);
        EXPECT_EQ(ui.DialogCount(), 1u);
        if (answer == test::Answer::EndNow) {
            EXPECT_TRUE(outcome.ended);
            EXPECT_TRUE(KilledBy(child->AwaitExit(), SIGKILL));
        } else {
            EXPECT_FALSE(outcome.ended);
            EXPECT_TRUE(child->Running());
        }
    }
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// Ending a Win32 process: close requests, the first wait, the dialog loop
// and forced termination, on the simulated system's clock.
#include "tests/unit/EndingFixture.h"

#include <functional>
#include <ostream>

namespace vellmark {
namespace {

using sim::CloseResponse;
using test::Answer;
using test::DialogScript;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The length of the first wait, in milliseconds of the simulated clock. Exit times in the tests
// are placed around it: 4990 falls inside the wait, 5035 falls in the dialog loop, and kDelay + 10
// falls exactly at the end of the first poll. Changing the value means moving the plain literals
// as well.
constexpr std::int32_t kDelay = 5000;

struct OutcomeCase {
    const char* name;
    CloseResponse onWindowClose;
    DialogScript script;
    bool result;
    bool dialogShown;
    bool cancelled; // read when the dialog was shown
    bool forced;    // TerminateProcess was called
    bool running;   // afterwards
};

void PrintTo(const OutcomeCase& row, std::ostream* out) {
    *out << row.name;
}

class EndProcessOutcome : public EndingTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(EndProcessOutcome, EndsAsTheAnswerAndThePollSay) {
    const OutcomeCase& row = GetParam();
    AddApp(row.onWindowClose);
    ui.scripts = {row.script};

    EXPECT_EQ(MTermProc::EndProcess(kApp, kDelay, "Editor", IconHandle{7}), row.result);

    ASSERT_EQ(ui.Dialogs().size(), row.dialogShown ? 1u : 0u);
    if (row.dialogShown) {
        const auto& dialog = *ui.Dialogs()[0];
        EXPECT_EQ(dialog.cancelled, row.cancelled);
        EXPECT_EQ(dialog.taskName, "Editor");
        EXPECT_EQ(dialog.icon, IconHandle{7});
        EXPECT_EQ(dialog.prompt, 0);
    }
    EXPECT_EQ(sim.Calls("TerminateProcess").size(), row.forced ? 1u : 0u);
    EXPECT_EQ(Running(kApp), row.running);
    // The ending holds the process from its start: one that exits on the
    // close request is still there to wait for.
    EXPECT_THAT(sim.Trace(), IsEmpty());
    ExpectTidy();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EndProcessOutcome,
    ::testing::Values(
        OutcomeCase{
            "ExitsOnTheCloseRequest", CloseResponse::Exit(), {}, true, false, false, false, false},
        OutcomeCase{
            "ExitsWithinTheDelay", CloseResponse::Exit(4990), {}, true, false, false, false, false},
        OutcomeCase{"ExitsWhileTheDialogIsUp",
                    CloseResponse::Exit(5035),
                    {},
                    true,
                    true,
                    true,
                    false,
                    false},
        OutcomeCase{
            "EndNow", CloseResponse::Ignore(), {Answer::EndNow, 3}, true, true, false, true, false},
        OutcomeCase{
            "Cancel", CloseResponse::Ignore(), {Answer::Cancel, 3}, false, true, true, false, true},
        OutcomeCase{"CloseBox",
                    CloseResponse::Ignore(),
                    {Answer::CloseBox, 3},
                    false,
                    true,
                    true,
                    false,
                    true},
        OutcomeCase{"WindowClosesButProcessStays",
                    CloseResponse::CloseWindow(),
                    {Answer::Cancel, 1},
                    false,
                    true,
                    true,
                    false,
                    true},
        // The user answers "&End Now" in the pass whose poll finds the
        // process gone: the poll wins.
        OutcomeCase{"PollWinsOverEndNowInTheSamePass",
                    CloseResponse::Exit(5005),
                    {Answer::EndNow, 1},
                    true,
                    true,
                    true,
                    false,
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// The exit at 5035 gives a first wait to 5000, three polls that time out at 5010, 5020 and 5030,
// and a fourth that returns early at 5035. That makes four pumps and five waits, and the clock
// stops at 5035 instead of 5040.
TEST_F(EndingTest, TheDialogLoopPollsEveryTenMilliseconds) {
    AddApp(CloseResponse::Exit(5035));
    EXPECT_TRUE(MTermProc::EndProcess(kApp, kDelay, "", {}));
    EXPECT_EQ(sim.Now(), 5035u);
    EXPECT_EQ(ui.Pumps(), 4);
    const auto waits = sim.Calls("WaitForSingleObject");
    ASSERT_EQ(waits.size(), 5u);
    EXPECT_THAT(waits[0], EndsWith(", 5000)"));
    // Starts at 1 because the first entry is the long wait; the others are polls of the dialog
    // loop.
    for (std::size_t i = 1; i < waits.size(); ++i)
        EXPECT_THAT(waits[i], EndsWith(", 10)"));
}

TEST_F(EndingTest, AProcessThatNoLongerExistsCountsAsEnded) {
    // No process was added, so the open fails with error 87. That code means that no such process
    // exists, which is why the call succeeds without a wait or a question.
    EXPECT_TRUE(MTermProc::EndProcess(kApp, kDelay, "", {}));
    EXPECT_THAT(sim.Trace(), ElementsAre("OpenProcess: The parameter is incorrect. (87)"));
    EXPECT_THAT(ui.Dialogs(), IsEmpty());
    EXPECT_EQ(sim.Now(), 0u);
}

// Not reported as ended: it may well run on.
TEST_F(EndingTest, AProcessThatCannotBeWaitedOnIsLeftRunningAndNotCountedAsEnded) {
    AddApp(CloseResponse::Ignore());
    // Without the synchronize right a process cannot be opened for waiting. The open fails with
    // error 5 instead of 87, and EndProcess has to tell the two apart: 87 means ended, 5 means
    // unknown and so not ended.
    sim.Process(kApp).Deny(kSynchronize);
    EXPECT_FALSE(MTermProc::EndProcess(kApp, kDelay, "", {}));
    EXPECT_THAT(sim.Trace(), ElementsAre("OpenProcess: Access is denied. (5)"));
    EXPECT_THAT(ui.Dialogs(), IsEmpty());
    EXPECT_TRUE(Running(kApp));
    EXPECT_THAT(sim.Calls("TerminateProcess"), IsEmpty());
    EXPECT_EQ(sim.Now(), 0u);
    // WaitForProcessExit returns true for a process that it cannot open, so its result alone is no
    // proof of an exit. Code that reports an ending has to look at the open error too.
    EXPECT_TRUE(MTermProc::WaitForProcessExit(kApp, kDelay)); // the wait alone counts it so
}

TEST_F(EndingTest, AFailedWaitIsReportedWithItsOwnErrorAndCountsAsRunning) {
    AddApp(CloseResponse::Ignore());
    // Only the first wait fails, as the single trace entry below shows. The process counts as
    // still running, so the dialog comes up and its polls work normally until the user cancels.
    sim.FailNext("WaitForSingleObject", sim::kErrorInvalidHandle);
    ui.scripts = {{Answer::Cancel, 1}};
    EXPECT_FALSE(MTermProc::EndProcess(kApp, kDelay, "", {}));
    EXPECT_THAT(sim.Trace(), ElementsAre("WaitForSingleObject: The handle is invalid. (6)"));
    EXPECT_EQ(ui.Dialogs().size(), 1u);
    ExpectTidy();
}

// End Now alone does not make the result true; the termination has to succeed. Here it is refused
// with error 5, which goes to the trace, and the process stays alive.
TEST_F(EndingTest, EndNowThatIsRefusedIsReportedAndLeavesTheProcessRunning) {
    AddApp(CloseResponse::Ignore());
    sim.FailNext("TerminateProcess", kErrorAccessDenied);
    ui.scripts = {{Answer::EndNow, 1}};
    EXPECT_FALSE(MTermProc::EndProcess(kApp, kDelay, "", {}));
    EXPECT_THAT(sim.Trace(), ElementsAre("TerminateProcess: Access is denied. (5)"));
    EXPECT_TRUE(Running(kApp));
    ExpectTidy();
}

TEST_F(EndingTest, EndNowOnAProcessThatEndedAfterTheLastPollFailsSilently) {
    // It exits right at the end of the first poll: that poll times out,
    // and the ending's own handle still names the ended process, whose
    // termination is refused.
    AddApp(CloseResponse::Exit(kDelay + 10));
    ui.scripts = {{Answer::EndNow, 1}};
    EXPECT_FALSE(MTermProc::EndProcess(kApp, kDelay, "", {}));
    EXPECT_THAT(sim.Calls("OpenProcess").back(), EndsWith("(0x100001, false, 1200)"));
    EXPECT_THAT(sim.Calls("TerminateProcess"), SizeIs(1));
    EXPECT_THAT(sim.Trace(), IsEmpty());
    EXPECT_FALSE(Running(kApp));
    ExpectTidy();
}

// A caller that tells the user of an ending that failed learns the
// system's error, and only for a process that may run on: a refused forced
// termination, or a process that the system does not let it wait for.
TEST_F(EndingTest, TheOutcomeKeepsTheErrorOfAFailedEnding) {
    struct Case {
        const char* name;
        Answer answer;
        // Runs after the process and its window have been added, since it looks the process up by
        // id and changes it in place.
        std::function<void(sim::SimulatedSystem&)> arrange;
        bool ended;
        std::uint32_t error;
    };
    // The error is 0 when the process was terminated, but also when the user cancelled or the
    // process vanished first. A caller therefore needs both fields: not ended with error 0 means
    // that there is no failure to tell the user about.
    const Case cases[] = {
        {"terminated", Answer::EndNow, [](auto&) {}, true, 0},
        {"refused", Answer::EndNow,
         [](auto& system) { system.FailNext("TerminateProcess", kErrorAccessDenied); }, false,
         kErrorAccessDenied},
        {"not ours to end", Answer::EndNow,
         [](auto& system) { system.Process(kApp).Deny(kProcessTerminate); }, false,
         kErrorAccessDenied},
        {"gone before the termination", Answer::EndNow,
         [](auto& system) {
             // The response can still be replaced after the window exists, because it takes effect
             // only when the window is asked to close.
             system.Process(kApp).onWindowClose = CloseResponse::Exit(kDelay + 10);
         },
         false, 0},
        {"cancelled", Answer::Cancel, [](auto&) {}, false, 0},
        {"not ours to wait for", Answer::EndNow,
         [](auto& system) { system.Process(kApp).Deny(kSynchronize); }, false, kErrorAccessDenied},
    };
    std::int32_t pid = kApp;
    for (const Case& c : cases) {
        // Each case gets its own system and UI, so handles, clock and scripts do not carry over.
        // Each guard is declared after the object it installs and is therefore destroyed before
        // it.
        sim::SimulatedSystem system;
        ScopedSystem installed(system);
        test::ScriptedEndingUi scripted;
        ScopedEndingUi installedUi(scripted);
        scripted.scripts = {{c.answer, 1}};
        system.AddProcess(pid).AddModule("C:\\Apps\\Editor.exe");
        system.AddWindow({.pid = pid, .threadID = 1201});
        c.arrange(system);

        const EndingOutcome outcome = MTermProc::EndProcessWithOutcome(pid, kDelay, "", {});
        EXPECT_EQ(outcome.ended, c.ended) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
        // Checked for every case, so the paths that fail or stop early must also close the handles
        // they opened.
        EXPECT_EQ(system.OpenHandleCount(), 0u) << c.name;
    }
}

class DialogDelay : public EndingTest, public ::testing::WithParamInterface<std::int32_t> {};

// The delay is signed but a Win32 wait takes an unsigned time, in which -1 would mean an endless
// wait. Values below zero must therefore reach the wait as 0, so that the process is looked at
// once and the dialog follows immediately.
TEST_P(DialogDelay, ZeroOrNegativeOnlyLooksBeforeAsking) {
    AddApp(CloseResponse::Ignore());
    ui.scripts = {{Answer::Cancel, 1}};
    EXPECT_FALSE(MTermProc::EndProcess(kApp, GetParam(), "", {}));
    EXPECT_THAT(sim.Calls("WaitForSingleObject").front(), EndsWith(", 0)"));
    EXPECT_EQ(ui.Dialogs().size(), 1u);
    EXPECT_EQ(sim.Now(), 10u); // the one poll of the dialog loop
}

INSTANTIATE_TEST_SUITE_P(Values, DialogDelay, ::testing::Values(0, -1, -5000));

// Visibility plays no part in the choice: the hidden window is asked just like the main one. A
// window is skipped when it has an owner, is not top-level or belongs to another process.
TEST_F(EndingTest, OnlyUnownedTopLevelWindowsOfTheProcessAreAskedToClose) {
    const WindowHandle main = AddApp(CloseResponse::Ignore());
    const WindowHandle owned = sim.AddWindow({.pid = kApp, .threadID = kAppThread, .owner = main});
    const WindowHandle child =
        sim.AddWindow({.pid = kApp, .threadID = kAppThread, .topLevel = false});
    const WindowHandle hidden =
        sim.AddWindow({.pid = kApp, .threadID = kAppThread, .visible = false});
    sim.AddProcess(1300);
    const WindowHandle other = sim.AddWindow({.pid = 1300, .threadID = 1301});

    MTermProc::CloseProcessWindows(kApp);

    EXPECT_EQ(sim.Window(main).closeRequests, 1);
    EXPECT_EQ(sim.Window(owned).closeRequests, 0);
    EXPECT_EQ(sim.Window(child).closeRequests, 0);
    EXPECT_EQ(sim.Window(hidden).closeRequests, 1);
    EXPECT_EQ(sim.Window(other).closeRequests, 0);
    // One window that could be asked is enough to rule out the request made through the system.
    EXPECT_THAT(sim.Calls("CloseWindowlessProcess"), IsEmpty());
}

// The three window flags and displayClient set up the process; askedWithoutWindow is the expected
// outcome. The values are given by position.
struct WindowlessCase {
    const char* name;
    bool ownedWindow;
    bool childWindow;
    bool unownedWindow;
    bool askedWithoutWindow;
    bool displayClient = false;
};

void PrintTo(const WindowlessCase& row, std::ostream* out) {
    *out << row.name;
}

class ClosePolicy : public EndingTest, public ::testing::WithParamInterface<WindowlessCase> {};

TEST_P(ClosePolicy, AProcessWithNoWindowToAskIsAskedByTheSystem) {
    const WindowlessCase& row = GetParam();
    sim::SimProcess& app = sim.AddProcess(kApp);
    // The process exits as soon as the system asks it, so whether it still runs shows whether the
    // request arrived.
    app.onCloseRequest = CloseResponse::Exit();
    app.displayClient = row.displayClient;
    // This window only serves as an owner. It belongs to another process id, so it does not count
    // as a window of the process under test.
    const WindowHandle elsewhere = sim.AddWindow({.pid = 1300, .threadID = 1301});
    if (row.ownedWindow)
        sim.AddWindow({.pid = kApp, .threadID = kAppThread, .owner = elsewhere});
    if (row.childWindow)
        sim.AddWindow({.pid = kApp, .threadID = kAppThread, .topLevel = false});
    if (row.unownedWindow)
        sim.AddWindow({.pid = kApp, .threadID = kAppThread});

    MTermProc::CloseProcessWindows(kApp);

    EXPECT_EQ(sim.Calls("CloseWindowlessProcess").size(), row.askedWithoutWindow ? 1u : 0u);
    EXPECT_EQ(Running(kApp), !row.askedWithoutWindow);
}

// Owned and child windows count as no window at all, so OwnedAndChild is asked by the system. A
// display client in the same position is not asked in any way.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClosePolicy,
    ::testing::Values(WindowlessCase{"NoWindow", false, false, false, true},
                      WindowlessCase{"OwnedAndChild", true, true, false, true},
                      WindowlessCase{"Unowned", true, false, true, false},
                      // A signal would end a display client unasked.
                      WindowlessCase{"DisplayClient", false, false, false, false, true},
                      WindowlessCase{"DisplayClientWithOwnedWindow", true, false, false, false,
                                     true},
                      WindowlessCase{"DisplayClientWithWindow", false, false, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The exit at 1200 milliseconds lies inside the 5000 of the first wait, which returns at that
// moment, so the clock stops at 1200.
TEST_F(EndingTest, AWindowlessProcessThatHonoursTheRequestEndsWithoutADialog) {
    sim.AddProcess(kApp).onCloseRequest = CloseResponse::Exit(1200);
    EXPECT_TRUE(MTermProc::EndProcess(kApp, kDelay, "", {}));
    EXPECT_THAT(ui.Dialogs(), IsEmpty());
    EXPECT_EQ(sim.Now(), 1200u);
}

// The dialog of a process that was not asked at all says so; one that was
// asked, by a window or by the system, is "not responding".
TEST_F(EndingTest, TheDialogSaysWhetherTheProcessCouldBeAsked) {
    ui.scripts = {{Answer::Cancel, 1}, {Answer::Cancel, 1}, {Answer::Cancel, 1}};
    // The dialogs of earlier endings stay in the list. The terminal program runs first and sees
    // one, then the display client sees two, and the newest is at the back.
    for (const bool displayClient : {false, true}) {
        SCOPED_TRACE(displayClient ? "display client" : "terminal program");
        const std::int32_t pid = displayClient ? 1300 : 1400;
        sim::SimProcess& process = sim.AddProcess(pid);
        process.onCloseRequest = CloseResponse::Ignore();
        process.displayClient = displayClient;
        EXPECT_FALSE(MTermProc::EndProcess(pid, kDelay, "", {}));
        ASSERT_EQ(ui.Dialogs().size(), displayClient ? 2u : 1u);
        EXPECT_EQ(ui.Dialogs().back()->notAsked, displayClient);
        EXPECT_EQ(ui.Dialogs().back()->prompt, 0);
    }
    // A display client that has a window of its own is asked through it, so its dialog must not
    // claim that it was not asked.
    AddApp(CloseResponse::Ignore(), 1500);
    sim.Process(1500).displayClient = true;
    EXPECT_FALSE(MTermProc::EndProcess(1500, kDelay, "", {}));
    EXPECT_FALSE(ui.Dialogs().back()->notAsked);
}

TEST_F(EndingTest, NoIdIsAskedToCloseWithoutAWindowUnlessItNamesOneProcess) {
    // Neither value names a single process. To a POSIX kill, 0 means the caller's process group
    // and -1 means every process it may signal, so a request passed on with such an id could reach
    // far too much.
    for (const std::int32_t id : {0, -1})
        MTermProc::CloseProcessWindows(id);
    EXPECT_THAT(sim.Calls("CloseWindowlessProcess"), IsEmpty());
}

TEST_F(EndingTest, AnInnerEndingKeepsItsOwnDialogAndGivesTheOuterOneBack) {
    AddApp(CloseResponse::Ignore());
    AddApp(CloseResponse::Ignore(), 1300);
    // Scripts are used in the order in which the dialogs open: the first goes to the outer ending
    // and the second to the inner one.
    ui.scripts = {{Answer::Cancel, 5}, {Answer::EndNow, 2}};

    bool innerResult = false;
    std::vector<bool> outerIsCurrent;
    bool innerIsCurrentInItsLoop = false;
    ui.onPump = [&](int pump) {
        const auto& outer = *ui.Dialogs()[0];
        // The pump count runs on across both loops: pump 1 is the outer loop's and pump 2 the
        // inner one's. With a count per loop, the inner loop would see pump 1 again and start yet
        // another ending.
        if (pump == 1) {
            outerIsCurrent.push_back(MTermProc::CurrentDialog() == outer.dialog);
            // This runs a whole ending from inside the outer loop's pump and returns only when it
            // is over. The current dialog is compared before and after, to show that the outer one
            // is put back.
            innerResult = MTermProc::EndProcess(1300, 1000, "Inner", {});
            outerIsCurrent.push_back(MTermProc::CurrentDialog() == outer.dialog);
        } else if (pump == 2) {
            innerIsCurrentInItsLoop = MTermProc::CurrentDialog() == ui.Dialogs()[1]->dialog;
        }
    };

    EXPECT_FALSE(MTermProc::EndProcess(kApp, kDelay, "Outer", {}));

    EXPECT_TRUE(innerResult);
    EXPECT_TRUE(innerIsCurrentInItsLoop);
    EXPECT_THAT(outerIsCurrent, ElementsAre(true, true));
    ASSERT_EQ(ui.Dialogs().size(), 2u);
    EXPECT_EQ(ui.Dialogs()[0]->taskName, "Outer");
    EXPECT_EQ(ui.Dialogs()[1]->taskName, "Inner");
    EXPECT_TRUE(ui.Dialogs()[0]->cancelled);
    EXPECT_EQ(ui.Pumps(), 5); // the outer loop went on until its own answer
    EXPECT_TRUE(Running(kApp));
    EXPECT_FALSE(Running(1300));
    ExpectTidy();
}

// A plain TEST without the fixture, so no UI is installed. The first wait still takes its full
// 5000 milliseconds, but the clock does not go beyond it, so the question is answered before any
// poll of 10.
TEST(EndingWithoutUi, AQuestionIsAnsweredCancelAtOnce) {
    sim::SimulatedSystem sim;
    ScopedSystem guard(sim);
    sim.AddProcess(1200).AddModule("C:\\Apps\\Editor.exe");
    sim.AddWindow({.pid = 1200, .threadID = 1201});

    EXPECT_FALSE(MTermProc::EndProcess(1200, 5000, "", {}));
    EXPECT_FALSE(sim.Process(1200).ended);
    EXPECT_THAT(sim.Calls("TerminateProcess"), IsEmpty());
    EXPECT_EQ(sim.Now(), 5000u);
    EXPECT_EQ(MTermProc::CurrentDialog(), nullptr);
}

} // namespace
} // namespace vellmark

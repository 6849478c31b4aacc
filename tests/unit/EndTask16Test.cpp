// SPDX-License-Identifier: MIT
// Ending one 16-bit Windows task through a window of it: close requests to
// its thread's windows, the search for the task and its dialog box, and the
// two-phase question.
#include "tests/unit/EndingFixture.h"

#include <ostream>

namespace vellmark {
namespace {

using sim::CloseResponse;
using test::Answer;
using test::DialogScript;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One process hosts both tasks, each on a thread of its own. Ending task A must therefore go by
// thread and task handle, because ending the process would take task B down as well.
constexpr std::int32_t kMachine = 900;
constexpr std::uint32_t kThreadA = 901;
constexpr std::uint32_t kThreadB = 902;
constexpr std::uint16_t kTaskA = 0x11;
constexpr std::uint16_t kTaskB = 0x22;
// Here the delay is slept through as a whole, after a fixed grace of 100, instead of being a wait
// that an exit can cut short.
constexpr std::int32_t kDelay = 5000;

// What happens to task A during one pump.
enum class During { Nothing, TaskDialogBoxCloses, TaskWindowCloses, TaskLeavesTheList };

// Rows fill the fields by position. The first group sets the scene, from the response to the close
// request up to the pump at which something happens; the fields from result on are what the test
// expects.
struct TaskCase {
    const char* name;
    CloseResponse onWindowClose; // of task A
    bool dialogBox;              // task A waits on a dialog box of its own
    std::vector<DialogScript> scripts;
    During during;
    // Rows in which nothing happens use 0. In TaskWindowGoesDuringTheCountdown the first dialog is
    // over after pump 1, so pump 3 falls into the second one.
    int atPump;
    bool result;
    std::vector<std::int32_t> prompts; // of the dialogs shown, in order
    bool terminated;                   // VDMTerminateTaskWOW was called
    // The expected Sleep arguments in order. They show how far the ending got: 100 alone means
    // that it was over after the grace.
    std::vector<std::uint32_t> sleeps;
};

void PrintTo(const TaskCase& row, std::ostream* out) {
    *out << row.name;
}

// The shared scene for ending one of two tasks in a single machine. Task B is there as a control:
// it has the same process but another thread, so a search that is too wide would show up as a
// close request to its window or as its absence from the task list.
class EndTask16 : public EndingTest {
protected:
    // A machine with tasks A and B, each with a main window; A's dialog box
    // (when asked for) is owned by A's main window.
    void AddMachine(CloseResponse onWindowClose, bool dialogBox) {
        sim.AddProcess(kMachine)
            .AddModule("C:\\WINNT\\system32\\ntvdm.exe")
            .HostTask({.threadID = kThreadA, .hTask16 = kTaskA, .onWindowClose = onWindowClose})
            .HostTask({.threadID = kThreadB, .hTask16 = kTaskB});
        // Each window is tied to its task only through the thread id, so these ids must match
        // those given to HostTask above.
        windowA = sim.AddWindow({.pid = kMachine, .threadID = kThreadA, .className = "WRITE"});
        windowB = sim.AddWindow({.pid = kMachine, .threadID = kThreadB, .className = "CALC"});
        if (dialogBox)
            dialogBoxA = sim.AddWindow(
                {.pid = kMachine, .threadID = kThreadA, .owner = windowA, .className = "#32770"});
    }

    // A task has ended when it is no longer in the machine's list. The process is no sign of that,
    // since it keeps running for the other task.
    bool TaskListed(std::uint16_t hTask16) { return sim.FindTask(kMachine, hTask16) != nullptr; }

    std::vector<std::uint32_t> Sleeps() const {
        std::vector<std::uint32_t> sleeps;
        // Reads the number out of the recorded call text. The prefix "Sleep(" is six characters
        // long, so "Sleep(5000)" leaves "5000)", and stoul stops at the bracket and gives 5000.
        for (const auto& call : sim.Calls("Sleep"))
            sleeps.push_back(static_cast<std::uint32_t>(std::stoul(call.substr(6))));
        return sleeps;
    }

    // Task B and its window are never touched.
    void ExpectOtherTaskUntouched() {
        EXPECT_TRUE(TaskListed(kTaskB));
        EXPECT_TRUE(sim.Window(windowB).exists);
        EXPECT_EQ(sim.Window(windowB).closeRequests, 0);
        EXPECT_TRUE(Running(kMachine));
    }

    WindowHandle windowA{};
    WindowHandle windowB{};
    // Stays a null handle in tests that ask for no dialog box, so it may be used only when the row
    // has one.
    WindowHandle dialogBoxA{};
};

class EndTask16Outcome : public EndTask16, public ::testing::WithParamInterface<TaskCase> {};

// The prompts, the termination calls and the sleeps are checked together, because the result alone
// does not tell a task that closed by itself from one that was terminated.
TEST_P(EndTask16Outcome, FollowsTheTaskAndTheAnswers) {
    const TaskCase& row = GetParam();
    AddMachine(row.onWindowClose, row.dialogBox);
    ui.scripts = row.scripts;
    // The hook changes the scene while the ending is inside its dialog loop, which is the only way
    // to reach the running call. It acts on one pump only.
    ui.onPump = [&](int pump) {
        if (pump != row.atPump)
            return;
        // The three events differ in what the ending can still find: the box goes but the main
        // window stays, the main window goes, or the task leaves the list while its window stays.
        if (row.during == During::TaskDialogBoxCloses)
            sim.DestroyWindow(dialogBoxA);
        else if (row.during == During::TaskWindowCloses)
            sim.DestroyWindow(windowA);
        else if (row.during == During::TaskLeavesTheList)
            std::erase_if(sim.Process(kMachine).tasks,
                          [](const sim::SimTask& task) { return task.hTask16 == kTaskA; });
    };

    // The spaces around the name are deliberate input: the dialog must receive it unchanged, as
    // the loop below checks.
    EXPECT_EQ(MTermProc::EndTask16(windowA, kDelay, " Write ", IconHandle{3}), row.result);

    // This also fixes the number of dialogs. Prompt 0 is the only question when the task has no
    // dialog box; with a box, prompt 1 comes first and prompt 2, the countdown, may follow.
    EXPECT_THAT(ui.Prompts(), ElementsAreArray(row.prompts));
    for (const auto& dialog : ui.Dialogs()) {
        EXPECT_EQ(dialog->taskName, " Write ");
        EXPECT_EQ(dialog->icon, IconHandle{3});
    }
    // Only the two-phase question has a second dialog, and the index is valid only then. A wait of
    // 15 is expected there whatever delay the caller gave.
    if (row.prompts.size() == 2) {
        EXPECT_EQ(ui.Dialogs()[1]->wait, 15);
    }
    EXPECT_EQ(sim.Calls("VDMTerminateTaskWOW").size(), row.terminated ? 1u : 0u);
    // The main window is asked once, even when two questions follow. The simulated window can
    // still be looked up after it has been destroyed, so this holds for rows that close it too.
    EXPECT_EQ(sim.Window(windowA).closeRequests, 1);
    if (row.dialogBox) {
        EXPECT_EQ(sim.Window(dialogBoxA).closeRequests, 0); // owned
    }
    EXPECT_THAT(Sleeps(), ElementsAreArray(row.sleeps));
    ExpectOtherTaskUntouched();
    ExpectTidy();
}

// Shared by the rows that go past the grace without a further sleep. The signed kDelay may stand
// in this unsigned list because it is a constant whose value fits.
const std::vector<std::uint32_t> kGraceAndDelay = {100, kDelay};

// A window that closes after 60 is gone within the grace of 100, so the first row sleeps once. An
// exit at 2000 is noticed only after the full 5000. When the task's dialog box closes during
// prompt 1, a further sleep of 1000 comes before prompt 2. A main window that vanishes during
// prompt 0 counts as an ending without termination, whereas during prompt 2 the task is still
// terminated.
INSTANTIATE_TEST_SUITE_P(Rows, EndTask16Outcome,
                         ::testing::Values(TaskCase{"WindowClosesWithinTheGrace",
                                                    CloseResponse::CloseWindow(60),
                                                    false,
                                                    {},
                                                    During::Nothing,
                                                    0,
                                                    true,
                                                    {},
                                                    false,
                                                    {100}},
                                           TaskCase{"TaskEndsDuringTheDelay",
                                                    CloseResponse::Exit(2000),
                                                    false,
                                                    {},
                                                    During::Nothing,
                                                    0,
                                                    true,
                                                    {},
                                                    false,
                                                    kGraceAndDelay},
                                           TaskCase{"WaitingForUserEndNow",
                                                    CloseResponse::Ignore(),
                                                    true,
                                                    {{Answer::EndNow, 2}},
                                                    During::Nothing,
                                                    0,
                                                    true,
                                                    {1},
                                                    true,
                                                    kGraceAndDelay},
                                           TaskCase{"WaitingForUserCancelThenCountdownRunsOut",
                                                    CloseResponse::Ignore(),
                                                    true,
                                                    {{Answer::Cancel, 1}, {Answer::None, 1, true}},
                                                    During::Nothing,
                                                    0,
                                                    true,
                                                    {1, 2},
                                                    true,
                                                    kGraceAndDelay},
                                           TaskCase{"WaitingForUserCloseBoxThenCancel",
                                                    CloseResponse::Ignore(),
                                                    true,
                                                    {{Answer::CloseBox, 1}, {Answer::Cancel, 3}},
                                                    During::Nothing,
                                                    0,
                                                    false,
                                                    {1, 2},
                                                    false,
                                                    kGraceAndDelay},
                                           TaskCase{"WaitingForUserCancelThenEndNow",
                                                    CloseResponse::Ignore(),
                                                    true,
                                                    {{Answer::Cancel, 1}, {Answer::EndNow, 2}},
                                                    During::Nothing,
                                                    0,
                                                    true,
                                                    {1, 2},
                                                    true,
                                                    kGraceAndDelay},
                                           TaskCase{"TaskDialogBoxAnsweredThenCountdownRunsOut",
                                                    CloseResponse::Ignore(),
                                                    true,
                                                    {{}, {Answer::None, 1, true}},
                                                    During::TaskDialogBoxCloses,
                                                    2,
                                                    true,
                                                    {1, 2},
                                                    true,
                                                    {100, kDelay, 1000}},
                                           TaskCase{"TaskWindowGoesDuringTheCountdown",
                                                    CloseResponse::Ignore(),
                                                    true,
                                                    {{Answer::Cancel, 1}},
                                                    During::TaskWindowCloses,
                                                    3,
                                                    true,
                                                    {1, 2},
                                                    true,
                                                    kGraceAndDelay},
                                           TaskCase{"NoDialogBoxEndNow",
                                                    CloseResponse::Ignore(),
                                                    false,
                                                    {{Answer::EndNow, 2}},
                                                    During::Nothing,
                                                    0,
                                                    true,
                                                    {0},
                                                    true,
                                                    kGraceAndDelay},
                                           TaskCase{"NoDialogBoxCancel",
                                                    CloseResponse::Ignore(),
                                                    false,
                                                    {{Answer::CloseBox, 2}},
                                                    During::Nothing,
                                                    0,
                                                    false,
                                                    {0},
                                                    false,
                                                    kGraceAndDelay},
                                           TaskCase{"NoDialogBoxTaskLeavesTheListWhileAsked",
                                                    CloseResponse::Ignore(),
                                                    false,
                                                    {},
                                                    During::TaskLeavesTheList,
                                                    3,
                                                    true,
                                                    {0},
                                                    false,
                                                    kGraceAndDelay},
                                           TaskCase{"NoDialogBoxWindowGoesWhileAsked",
                                                    CloseResponse::Ignore(),
                                                    false,
                                                    {},
                                                    During::TaskWindowCloses,
                                                    2,
                                                    true,
                                                    {0},
                                                    false,
                                                    kGraceAndDelay}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first Cancel does not save the task; it only leads to the countdown. The second script gives
// no answer and lets the ticks run, and the 31st ends the task.
TEST_F(EndTask16, TheCountdownEndsTheTaskOnItsThirtyFirstTick) {
    AddMachine(CloseResponse::Ignore(), true);
    ui.scripts = {{Answer::Cancel, 1}, {Answer::None, 1, true}};
    EXPECT_TRUE(MTermProc::EndTask16(windowA, kDelay, "", {}));
    EXPECT_EQ(ui.Dialogs()[1]->ticks, 31);
    // Running out must not look like a Cancel, since that would leave the task alive; in this
    // phase silence has the same effect as End Now.
    EXPECT_FALSE(ui.Dialogs()[1]->cancelled);
    EXPECT_FALSE(TaskListed(kTaskA));
    // Terminating the task takes its main window with it, although that window ignored the close
    // request.
    EXPECT_FALSE(sim.Window(windowA).exists);
}

// The grace of 100 is kept, but the delay becomes 0. Sleep takes an unsigned time in which -1
// means forever, so a negative delay passed straight through would hang the call.
TEST_F(EndTask16, ANegativeDelayOnlyLooks) {
    AddMachine(CloseResponse::Ignore(), false);
    ui.scripts = {{Answer::Cancel, 1}};
    EXPECT_FALSE(MTermProc::EndTask16(windowA, -1, "", {}));
    EXPECT_THAT(Sleeps(), ElementsAre(100u, 0u));
}

TEST_F(EndTask16, AWindowThatIsNoTasksEndsNothing) {
    AddMachine(CloseResponse::Ignore(), false);
    const WindowHandle appWindow = AddApp(CloseResponse::Ignore());
    // Two ways of finding no task: the first handle names no window at all, and the second is a
    // real window of a process that hosts no tasks. Both end in false before any question is
    // asked.
    for (const WindowHandle window : {WindowHandle{0x999}, appWindow})
        EXPECT_FALSE(MTermProc::EndTask16(window, kDelay, "", {}));
    EXPECT_THAT(ui.Dialogs(), IsEmpty());
    EXPECT_THAT(sim.Calls("VDMTerminateTaskWOW"), IsEmpty());
    // The ordinary process must not be ended in place of a task, although its window was the one
    // passed in.
    EXPECT_TRUE(Running(kApp));
    ExpectOtherTaskUntouched();
}

// With no UI there is nobody to answer, and the task must survive that. The case matters because a
// countdown left to run out would terminate it.
TEST(EndTask16WithoutUi, TheTaskIsLeftRunning) {
    sim::SimulatedSystem sim;
    ScopedSystem guard(sim);
    sim.AddProcess(kMachine).HostTask({.threadID = kThreadA, .hTask16 = kTaskA});
    const WindowHandle window = sim.AddWindow({.pid = kMachine, .threadID = kThreadA});
    // The owned dialog box puts the task on the two-phase path, where a single Cancel is not
    // enough to keep it running.
    sim.AddWindow({.pid = kMachine, .threadID = kThreadA, .owner = window, .className = "#32770"});

    EXPECT_FALSE(MTermProc::EndTask16(window, kDelay, "", {}));
    // Checked on the task list as well as on the result, since false alone would not show that the
    // task is still there.
    EXPECT_NE(sim.FindTask(kMachine, kTaskA), nullptr);
    EXPECT_THAT(sim.Calls("VDMTerminateTaskWOW"), IsEmpty());
}

} // namespace
} // namespace vellmark

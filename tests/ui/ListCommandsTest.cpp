// SPDX-License-Identifier: MIT
// "&End Process" without a toolkit, on the simulated system with a
// scripted "End Program" dialog: which process it ends, and what the user
// is told when forced termination fails.
#include "ui/ListCommands.h"

#include "FakeReportList.h"
#include "ending/EndingUi.h"
#include "tests/sim/SimulatedSystem.h"
#include "tests/unit/ScriptedEndingUi.h"
#include "ui/RefreshList.h"

#include <gtest/gtest.h>

namespace vellmark {
namespace {

using testing::FakeReportList;

// Runs the command on a simulated system holding one process, 1200, with one window. A refresh
// fills the collection and the list and notes which process each row was made for; a test then
// selects the row, and EndSelectedProcess checks the two against each other before it ends
// anything. The scripted dialog supplies the user's answers, and the result tells whether an
// ending was tried, whether it worked and what to say if not. Rows must be refreshed before one
// can be selected.
constexpr std::int32_t kApp = 1200;
constexpr std::int32_t kDelay = 100;

class EndProcessCommand : public ::testing::Test {
protected:
    EndProcessCommand() { AddApp("C:\\Apps\\Editor.exe"); }
    // By default the window ignores a request to close, so the ending has to go on to the dialog.
    void AddApp(const char* path, sim::CloseResponse onClose = sim::CloseResponse::Ignore()) {
        system.AddProcess(kApp).AddModule(path).onWindowClose = onClose;
        system.AddWindow({.pid = kApp, .threadID = kApp + 1});
    }
    void Refresh() {
        RefreshList(processes, rows, identities,
                    [this](bool enabled) { endButton.push_back(enabled); });
    }
    void SelectApp() {
        Refresh();
        // The row's key is "h" and the process ID in hexadecimal: 1200 is 4B0. A failed ASSERT
        // leaves only this helper; the test itself goes on.
        ASSERT_NE(list.FakeByKey("h4B0"), nullptr);
        list.FakeByKey("h4B0")->selected = true;
    }
    EndProcessResult EndProcess() {
        return EndSelectedProcess(processes, list, identities, kDelay);
    }

    // The system and the dialog are each declared before the object that installs them, so they
    // are destroyed after it and are never left installed once gone.
    sim::SimulatedSystem system;
    ScopedSystem installed{system};
    test::ScriptedEndingUi ui;
    ScopedEndingUi installedUi{ui};
    CProcesses processes;
    FakeReportList list;
    ProcessList rows{list};
    RowIdentities identities;
    // Every value passed to the button callback, in order, over the whole test.
    std::vector<bool> endButton;
};

TEST_F(EndProcessCommand, ARefusedEndNowIsToldWithNameIdAndTheSystemsTextAndTheRowStays) {
    SelectApp();
    // Only the next forced termination fails, with the error whose text the message must end with.
    system.FailNext("TerminateProcess", kErrorAccessDenied);
    ui.scripts = {{test::Answer::EndNow, 1}};
    const EndProcessResult result = EndProcess();
    EXPECT_TRUE(result.attempted);
    EXPECT_FALSE(result.ended);
    EXPECT_EQ(result.failureMessage, "Vellmark Process Manager could not end Editor.exe (PID "
                                     "1200): Access is denied.");
    EXPECT_FALSE(system.Process(kApp).ended);
    // The process still runs, so a new refresh must keep its row.
    Refresh();
    EXPECT_NE(list.FakeByKey("h4B0"), nullptr);
}

TEST_F(EndProcessCommand, AProcessTheSystemWillNotLetItWaitForIsToldNotCountedAsEnded) {
    system.Process(kApp).Deny(kSynchronize);
    SelectApp();
    const EndProcessResult result = EndProcess();
    EXPECT_TRUE(result.attempted);
    EXPECT_FALSE(result.ended);
    EXPECT_EQ(result.failureMessage, "Vellmark Process Manager could not end Editor.exe (PID "
                                     "1200): Access is denied.");
    // The refusal is found before the user is asked anything, so no dialog appears.
    EXPECT_TRUE(ui.Dialogs().empty());
    EXPECT_FALSE(system.Process(kApp).ended);
}

TEST_F(EndProcessCommand, AnEndingThatWorksOrIsDeclinedTellsNothing) {
    SelectApp();
    // One answer for each pass of the loop: declined first, then accepted. Both count as
    // attempted, and a declined one leaves the process there for the second pass.
    ui.scripts = {{test::Answer::Cancel, 1}, {test::Answer::EndNow, 1}};
    for (const bool ended : {false, true}) {
        const EndProcessResult result = EndProcess();
        EXPECT_TRUE(result.attempted);
        EXPECT_EQ(result.ended, ended);
        EXPECT_EQ(result.failureMessage, "");
    }
    EXPECT_TRUE(system.Process(kApp).ended);
}

// The selected row was made for a process that has gone; its ID now names
// another. Whether or not the list has caught up, nothing is ended.
TEST_F(EndProcessCommand, ARowMadeForAnEarlierProcessEndsNothingOfTheOneWithItsId) {
    SelectApp();
    system.RemoveProcess(kApp);
    // The newcomer would exit if its window were asked to close, so even a polite request to the
    // wrong process would show up in the last check.
    AddApp("C:\\Apps\\Newcomer.exe", sim::CloseResponse::Exit());
    processes.Refresh(); // the collection has the newcomer, the list not yet
    // Drops the calls made so far, so that those found below can only come from EndProcess.
    system.ClearCalls();
    EXPECT_FALSE(EndProcess().attempted);
    // The mismatch is noticed before the windows are even listed.
    EXPECT_TRUE(system.Calls("EnumWindows").empty());

    // Brings the list up to the collection as it is. The new row has the same key, as the ID is
    // the same, but must not inherit the selection.
    ReconcileList(processes, rows, identities,
                  [this](bool enabled) { endButton.push_back(enabled); });
    EXPECT_EQ(list.SelectedRow(), nullptr);
    // A single call in the whole test: the first refresh made none, and losing the selected row
    // disabled the button once.
    EXPECT_EQ(endButton, std::vector<bool>{false});
    EXPECT_EQ(list.FakeByKey("h4B0")->Cell(1), "Newcomer.exe");
    EXPECT_FALSE(EndProcess().attempted);
    EXPECT_FALSE(system.Process(kApp).ended);
}

TEST(EndFailureMessage, NamesTheProgramOrSaysItHasNoName) {
    sim::SimulatedSystem system;
    // Installed first because the message includes the system's text for the error code.
    ScopedSystem installed(system);
    EXPECT_EQ(EndFailureMessage("editor", 42, kErrorAccessDenied),
              "Vellmark Process Manager could not end editor (PID 42): Access is denied.");
    // An empty name becomes "the program", and a code without a text still gives a readable
    // sentence with its number.
    EXPECT_EQ(EndFailureMessage("", 42, 9999),
              "Vellmark Process Manager could not end the program (PID 42): Error (9999) not "
              "defined.");
}

} // namespace
} // namespace vellmark

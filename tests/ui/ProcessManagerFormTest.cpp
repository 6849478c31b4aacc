// SPDX-License-Identifier: MIT
// The main window's handlers on the simulated system, with its list, button,
// timer and window in memory: load, activation, the timer, header clicks,
// the mouse release and "&End Process".
#include "ui/ProcessManagerForm.h"

#include "FakeForms.h"
#include "FakeReportList.h"
#include "ending/EndingUi.h"
#include "tests/sim/SimulatedSystem.h"
#include "tests/unit/ScriptedEndingUi.h"
#include "ui/RowKey.h"

#include <gtest/gtest.h>

namespace vellmark {
namespace {

using Names = std::vector<std::string>;
using testing::FakeReportList;

class ProcessManagerFormTest : public ::testing::Test {
protected:
    ProcessManagerFormTest() {
        system.SetNumberFormat({",", "."});
        system.AddIdleProcess();
    }
    void AddProcess(std::int32_t pid, const std::string& name) {
        system.AddProcess(pid).AddModule("C:\\apps\\" + name).counters.WorkingSetSize = 8192;
    }
    // Start-up as the toolkit runs it.
    void Start() {
        form.Form_Load();
        form.Form_Resize();
        form.WindowShown();
    }
    testing::FakeRow* RowOf(std::int32_t pid) { return list.FakeByKey(RowKey(pid)); }
    double Width(int column) const {
        return list.columns.at(static_cast<std::size_t>(column - 1)).width.value_or(-1);
    }

    sim::SimulatedSystem system;
    ScopedSystem installed{system};
    test::ScriptedEndingUi endingUi;
    ScopedEndingUi installedUi{endingUi};
    testing::FakeMainForm window;
    FakeReportList list;
    testing::FakeButton button;
    testing::FakeTimer timer;
    ProcessManagerForm::Clock::time_point now{};
    ProcessManagerForm form{window, list, button, timer, [this] { return now; }};
};

TEST_F(ProcessManagerFormTest, LoadMakesTheColumnsTheCollectionAndStartsTheTimer) {
    form.Form_Load();
    ASSERT_EQ(list.columns.size(), 4u);
    const std::pair<const char*, ColumnAlignment> headers[] = {
        {"Image Name", ColumnAlignment::Left},
        {"PID", ColumnAlignment::Right},
        {"Mem Usage", ColumnAlignment::Right},
        {"Mem Delta", ColumnAlignment::Right},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list.columns[i].header, headers[i].first);
        EXPECT_EQ(list.columns[i].alignment, headers[i].second);
    }
    EXPECT_EQ(list.columns[0].width, std::nullopt) << "the list's default";
    // A fifth of the list's designed 4875 twips, widened where the header
    // would not show: 9 characters at 100 and a margin of 200.
    EXPECT_EQ(Width(2), 975);
    EXPECT_EQ(Width(3), 1100);
    EXPECT_EQ(Width(4), 1100);
    EXPECT_TRUE(form.List().Sorted());
    EXPECT_EQ(form.List().Order(), SortOrder::Ascending);
    ASSERT_NE(form.Processes(), nullptr);
    EXPECT_EQ(form.Processes()->Count(), 1) << "the collection enumerates at once";
    EXPECT_EQ(list.Count(), 0) << "the list fills at the activation";
    EXPECT_TRUE(window.frameBlended);
    EXPECT_EQ(timer.interval, 2000);
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(window.applicationTitle, "Vellmark Process Manager");
}

TEST_F(ProcessManagerFormTest, EventsBeforeTheLoadDoNothing) {
    form.Timer1_Timer();
    form.ListView1_ColumnClick(2);
    form.Command1_Click(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(ProcessManagerFormTest, ActivationFillsTheListInOrderWithNoSelectionAndTheButtonOff) {
    AddProcess(10, "apple.exe");
    AddProcess(11, "Banana.exe");
    AddProcess(12, "cherry.exe");
    AddProcess(13, "Apple.exe");
    Start();
    EXPECT_EQ(list.Names(),
              (Names{"apple.exe", "Apple.exe", "Banana.exe", "cherry.exe", "System Idle Process"}));
    EXPECT_EQ(list.SelectedRow(), nullptr);
    EXPECT_EQ(button.calls, std::vector<bool>{false});
    // The longest name shows in full.
    EXPECT_EQ(Width(1), list.CellTextWidth("System Idle Process"));
    EXPECT_EQ(Width(2), 600);
    // The layout ran: the button sits in the frame's bottom-right corner.
    EXPECT_EQ(window.button.left, window.frame.width - 1515 - 120);

    // The timer's rows go in their place too.
    AddProcess(14, "banana.exe");
    form.Timer1_Timer();
    EXPECT_EQ(list.Names(), (Names{"apple.exe", "Apple.exe", "Banana.exe", "banana.exe",
                                   "cherry.exe", "System Idle Process"}));
}

// An activation right after the load shows the processes the load read;
// one that comes later, and every refresh after the first, reads anew.
TEST_F(ProcessManagerFormTest, AnActivationRightAfterTheLoadShowsWhatTheLoadRead) {
    AddProcess(10, "a.exe");
    form.Form_Load();
    AddProcess(11, "b.exe");
    now += ProcessManagerForm::kFreshAfterLoad - std::chrono::milliseconds(1);
    form.WindowShown();
    EXPECT_EQ(system.Calls("EnumProcesses").size(), 1u);
    EXPECT_EQ(list.Names(), (Names{"a.exe", "System Idle Process"}));
    form.ListView1_ColumnClick(2);
    EXPECT_EQ(list.Names(), (Names{"a.exe", "b.exe", "System Idle Process"}));
}

TEST_F(ProcessManagerFormTest, AnActivationLaterThanThatReadsTheProcessesAnew) {
    AddProcess(10, "a.exe");
    form.Form_Load();
    AddProcess(11, "b.exe");
    now += ProcessManagerForm::kFreshAfterLoad;
    form.WindowShown();
    EXPECT_EQ(system.Calls("EnumProcesses").size(), 2u);
    EXPECT_EQ(list.Names(), (Names{"a.exe", "b.exe", "System Idle Process"}));
}

TEST_F(ProcessManagerFormTest, AnActivationAfterALoadThatCouldNotEnumerateTriesAgain) {
    AddProcess(10, "a.exe");
    system.FailNext("EnumProcesses", 5);
    form.Form_Load();
    form.WindowShown();
    EXPECT_EQ(list.Names(), (Names{"a.exe", "System Idle Process"}));
}

TEST_F(ProcessManagerFormTest, ThePidColumnWidensForTheWidestIdShown) {
    AddProcess(4194304, "long.exe");
    Start();
    // Seven digits at 100 and a margin of 150.
    EXPECT_EQ(Width(2), 850);
}

// Between activations the column widens for a wider ID that comes, and
// stays when it goes; a width the user gave it stays where it is wider.
TEST_F(ProcessManagerFormTest, ThePidColumnWidensWhenAWiderIdComesAndNarrowsOnlyAtActivation) {
    AddProcess(4, "short.exe");
    Start();
    ASSERT_EQ(Width(2), 600);
    AddProcess(123456789, "late.exe");
    form.Timer1_Timer();
    EXPECT_EQ(Width(2), 1050);
    system.ExitProcess(123456789);
    form.Timer1_Timer();
    EXPECT_EQ(Width(2), 1050);

    form.WindowActivated(false);
    form.WindowActivated(true);
    EXPECT_EQ(Width(2), 600);
    list.SetColumnWidth(2, 2000); // the user's widening
    AddProcess(12345678, "later.exe");
    form.Timer1_Timer();
    EXPECT_EQ(Width(2), 2000);
}

// The Image Name column at activation: the designed width, or wider for a
// longer name, but never wider than leaves the other columns and a scroll
// bar within the list. The parameter is the length of the longest name.
class ImageNameWidthTest : public ProcessManagerFormTest,
                           public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ImageNameWidthTest, TheColumnFitsTheLongestNameWithinTheList) {
    const std::string longName(GetParam(), 'n');
    AddProcess(10, longName);
    Start();
    const double room = window.list.width - kListEdgesAndScrollBar - Width(2) - Width(3) - Width(4);
    const double fits =
        std::max(list.CellTextWidth(longName), list.CellTextWidth("System Idle Process"));
    EXPECT_EQ(Width(1), std::max(kImageNameWidthAtActivation, std::min(fits, room)));
    if (fits > room && room > kImageNameWidthAtActivation) {
        EXPECT_EQ(Width(1) + Width(2) + Width(3) + Width(4) + kListEdgesAndScrollBar,
                  window.list.width);
    }
}

INSTANTIATE_TEST_SUITE_P(NameLengths, ImageNameWidthTest, ::testing::Values(5, 40, 400),
                         [](const auto& info) { return "Length" + std::to_string(info.param); });

// The first showing activates the window, and so does a return to it from
// another window of the program; a return from another program (no window
// of the program active in between) does not, nor a second showing.
TEST_F(ProcessManagerFormTest, ActivatesOnFirstShowAndOnReturnsFromItsOwnWindows) {
    AddProcess(10, "a.exe");
    Start();
    // An activation puts the width back and clears the selection.
    const auto disturb = [&] {
        list.SetColumnWidth(1, 3000);
        list.FakeByKey("hA")->selected = true;
    };
    const double activationWidth = Width(1);
    const auto activated = [&] {
        return Width(1) == activationWidth && list.SelectedRow() == nullptr;
    };
    disturb();
    form.WindowShown();
    EXPECT_FALSE(activated()) << "shown again";
    form.WindowActivated(true);
    EXPECT_FALSE(activated()) << "back from another program";
    form.WindowActivated(false);
    EXPECT_FALSE(activated()) << "the dialog took over";
    form.WindowActivated(true);
    EXPECT_TRUE(activated()) << "back from the dialog";
    disturb();
    form.WindowActivated(true);
    EXPECT_FALSE(activated()) << "once per return";
}

TEST_F(ProcessManagerFormTest, NoActivationBeforeTheFirstShowing) {
    AddProcess(10, "a.exe");
    form.Form_Load();
    form.WindowActivated(false);
    form.WindowActivated(true);
    EXPECT_EQ(list.Count(), 0);
    form.WindowShown();
    EXPECT_EQ(list.Count(), 2);
    list.FakeByKey("hA")->selected = true;
    form.WindowActivated(true);
    EXPECT_NE(list.SelectedRow(), nullptr) << "the showing was the activation";
    form.Form_Load();
    EXPECT_EQ(list.columns.size(), 4u) << "loaded once";
}

// "Image Name" sorts once in the other direction and stops keeping the
// rows sorted; "PID" refreshes at once; the memory columns do nothing.
TEST_F(ProcessManagerFormTest, HeaderClicksSortOnceRefreshOrDoNothing) {
    AddProcess(10, "b.exe");
    AddProcess(11, "d.exe");
    Start();
    form.ListView1_ColumnClick(1);
    EXPECT_EQ(form.List().Order(), SortOrder::Descending);
    EXPECT_FALSE(form.List().Sorted());
    EXPECT_EQ(list.Names(), (Names{"System Idle Process", "d.exe", "b.exe"}));

    AddProcess(12, "c.exe");
    for (const int column : {3, 4, 0, 5}) {
        form.ListView1_ColumnClick(column);
        EXPECT_EQ(RowOf(12), nullptr) << column;
    }
    form.ListView1_ColumnClick(2);
    ASSERT_NE(RowOf(12), nullptr) << "refreshed at once";
    EXPECT_EQ(list.Names(), (Names{"System Idle Process", "d.exe", "b.exe", "c.exe"}))
        << "a later row is not put in order";

    form.ListView1_ColumnClick(1);
    EXPECT_EQ(form.List().Order(), SortOrder::Ascending);
    EXPECT_EQ(list.Names(), (Names{"b.exe", "c.exe", "d.exe", "System Idle Process"}));
}

// A release over a row leaves the button following the selection; over
// empty space the selection goes. Keys that move the selection do as a
// release over a row does.
TEST_F(ProcessManagerFormTest, TheButtonFollowsTheSelectionAfterAMouseReleaseOrAKey) {
    AddProcess(10, "a.exe");
    Start();
    testing::FakeRow* row = RowOf(10);
    form.ListView1_MouseUp(row);
    EXPECT_FALSE(button.Enabled()) << "a release that selected nothing";
    row->selected = true;
    form.ListView1_MouseUp(row);
    EXPECT_TRUE(button.Enabled());
    form.ListView1_MouseUp(nullptr);
    EXPECT_FALSE(button.Enabled());
    EXPECT_FALSE(row->selected);

    row->selected = true;
    form.ListView1_KeySelect();
    EXPECT_TRUE(button.Enabled());
}

TEST_F(ProcessManagerFormTest, EndProcessWithoutASelectionOrOnAnotherButtonDoesNothing) {
    system.AddProcess(1200).AddModule("C:\\Apps\\Editor.exe").onWindowClose =
        sim::CloseResponse::Exit();
    system.AddWindow({.pid = 1200, .threadID = 1201});
    Start();
    system.ClearCalls();
    form.Command1_Click(0);
    RowOf(1200)->selected = true;
    form.Command1_Click(1);
    EXPECT_TRUE(system.Calls("EnumWindows").empty());
    EXPECT_FALSE(system.Process(1200).ended);

    form.Command1_Click(0);
    EXPECT_TRUE(system.Process(1200).ended);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_NE(RowOf(1200), nullptr) << "the row goes at the next tick";
    form.Timer1_Timer();
    EXPECT_EQ(RowOf(1200), nullptr);
}

TEST_F(ProcessManagerFormTest, ARefusedEndNowIsToldInAMessageBox) {
    system.AddProcess(1200).AddModule("C:\\Apps\\Editor.exe");
    system.AddWindow({.pid = 1200, .threadID = 1201});
    Start();
    RowOf(1200)->selected = true;
    system.FailNext("TerminateProcess", kErrorAccessDenied);
    endingUi.scripts = {{test::Answer::EndNow, 1}};
    form.Command1_Click(0);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].first, "Vellmark Process Manager");
    EXPECT_EQ(window.messages[0].second,
              "Vellmark Process Manager could not end Editor.exe (PID 1200): Access is denied.");
}

// While an ending asks its question, "&End Process" starts no second one:
// it brings the open dialog to the front, whichever row is selected. Once
// the ending is over, the next click ends again.
TEST_F(ProcessManagerFormTest, ASecondEndProcessDuringAnEndingBringsItsDialogToTheFront) {
    for (const std::int32_t pid : {1200, 1300}) {
        system.AddProcess(pid).AddModule("C:\\Apps\\App" + std::to_string(pid) + ".exe");
        system.AddWindow({.pid = pid, .threadID = static_cast<std::uint32_t>(pid) + 1});
    }
    Start();
    RowOf(1200)->selected = true;
    endingUi.scripts = {{test::Answer::EndNow, 3}, {test::Answer::EndNow, 1}};
    endingUi.onPump = [&](int pump) {
        if (pump != 1)
            return;
        RowOf(1200)->selected = false;
        RowOf(1300)->selected = true;
        form.Command1_Click(0);
    };
    form.Command1_Click(0);
    ASSERT_EQ(endingUi.Dialogs().size(), 1u);
    EXPECT_EQ(endingUi.Dialogs()[0]->broughtToFront, 1);
    EXPECT_TRUE(system.Process(1200).ended);
    EXPECT_FALSE(system.Process(1300).ended);

    endingUi.onPump = nullptr;
    form.Command1_Click(0);
    EXPECT_EQ(endingUi.Dialogs().size(), 2u);
    EXPECT_TRUE(system.Process(1300).ended);
}

} // namespace
} // namespace vellmark

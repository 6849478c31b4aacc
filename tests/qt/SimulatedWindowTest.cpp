// SPDX-License-Identifier: MIT
// The main window offscreen on the simulated system, for what a real system
// does not do on demand: an ID given to a new process between two ticks,
// and a forced termination that the system refuses.
#include "tests/qt/DialogAnswerer.h"
#include "tests/sim/SimulatedSystem.h"
#include "ui/RowKey.h"
#include "ui/qt/FNotResponding.h"
#include "ui/qt/FProcMgr.h"
#include "ui/qt/ProcessListView.h"
#include "ui/qt/QtEndingUi.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace vellmark {
namespace {

class SimulatedMainWindow : public ::testing::Test {
protected:
    SimulatedMainWindow() {
        sim.SetNumberFormat({",", "."});
        sim.AddIdleProcess();
        AddApp(10, "C:\\Apps\\bravo.exe");
        AddApp(11, "C:\\Apps\\delta.exe");
        window = std::make_unique<FProcMgr>();
        window->Timer1().stop();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    sim::SimProcess& AddApp(std::int32_t pid, const char* path) {
        sim::SimProcess& process = sim.AddProcess(pid).AddModule(path);
        sim.AddWindow({.pid = pid, .threadID = static_cast<std::uint32_t>(pid) + 1});
        return process;
    }
    ProcessRow* RowOf(std::int32_t pid) {
        return dynamic_cast<ProcessRow*>(list().RowByKey(RowKey(pid)));
    }
    void ClickRow(std::int32_t pid) {
        ProcessRow* row = RowOf(pid);
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {},
                          list().visualItemRect(row).center());
    }
    int PlaceOf(std::int32_t pid) { return list().indexOfTopLevelItem(RowOf(pid)) + 1; }
    ProcessListView& list() { return window->ListView1(); }

    sim::SimulatedSystem sim;
    ScopedSystem installed{sim};
    std::unique_ptr<FProcMgr> window;
};

// The row of a process whose ID went to a newcomer goes, with its
// selection, before "&End Process" can be clicked on it; the newcomer gets
// a row of its own in its sorted place.
TEST_F(SimulatedMainWindow, ARowWhoseIdGoesToANewProcessIsMadeAfresh) {
    ClickRow(10);
    ASSERT_TRUE(window->Command1().isEnabled());
    sim.RemoveProcess(10);
    AddApp(10, "C:\\Apps\\zulu.exe").onWindowClose = sim::CloseResponse::Exit();
    window->Timer1_Timer();

    ASSERT_NE(RowOf(10), nullptr);
    EXPECT_EQ(RowOf(10)->text(0), "zulu.exe");
    EXPECT_EQ(PlaceOf(10), list().Count()) << "after delta.exe and System Idle Process";
    EXPECT_TRUE(list().selectedItems().isEmpty());
    EXPECT_FALSE(window->Command1().isEnabled());
    sim.ClearCalls();
    window->Command1_Click(0);
    EXPECT_FALSE(sim.Process(10).ended);
    EXPECT_TRUE(sim.Calls("EnumWindows").empty());
}

// The same process now running another program keeps its row and its
// selection; its name follows, and the row moves to its sorted place.
TEST_F(SimulatedMainWindow, ARowWhoseProcessRunsAnotherProgramTakesItsNameAndPlace) {
    ClickRow(11);
    ProcessRow* row = RowOf(11);
    EXPECT_EQ(PlaceOf(11), 2);
    sim::SimModule& executable = sim.Process(11).modules.front();
    executable.path = "C:\\Apps\\alpha.exe";
    executable.baseName = "alpha.exe";
    window->Timer1_Timer();
    EXPECT_EQ(RowOf(11), row);
    EXPECT_EQ(row->text(0), "alpha.exe");
    EXPECT_EQ(PlaceOf(11), 1);
    EXPECT_TRUE(row->isSelected());
    EXPECT_EQ(list().selectedItems().size(), 1);
    EXPECT_TRUE(window->Command1().isEnabled());
}

// The rows show in the order of their names with case folded (the
// simulated system's collation), names that differ only in case in the
// order they came, in either direction of the "Image Name" header.
TEST_F(SimulatedMainWindow, RowsShowInTheSystemsOrderWithTiesInTheOrderTheyCame) {
    for (const auto& [pid, path] : {std::pair{20, "C:\\a\\apple.exe"},
                                    {21, "C:\\a\\Banana.exe"},
                                    {22, "C:\\a\\cherry.exe"},
                                    {23, "C:\\a\\Apple.exe"}})
        AddApp(pid, path);
    window->Timer1_Timer();
    const auto shown = [&] {
        QStringList names;
        for (int i = 0; i < list().topLevelItemCount(); ++i)
            names << list().topLevelItem(i)->text(0);
        return names.join(' ');
    };
    EXPECT_EQ(shown(), "apple.exe Apple.exe Banana.exe bravo.exe cherry.exe delta.exe System "
                       "Idle Process");
    window->Form().ListView1_ColumnClick(1);
    EXPECT_EQ(shown(), "System Idle Process delta.exe cherry.exe bravo.exe Banana.exe "
                       "apple.exe Apple.exe");
}

// A process with a wider ID than any before widens the PID column at the
// next tick, so that its ID shows in full; the column stays when it goes.
TEST_F(SimulatedMainWindow, ThePidColumnWidensForAWiderIdThatComesLater) {
    window->Timer1_Timer();
    const int before = list().columnWidth(1);
    AddApp(123456789, "C:\\Apps\\late.exe");
    window->Timer1_Timer();
    const int widened = list().columnWidth(1);
    EXPECT_GT(widened, before);
    EXPECT_GE(widened, list().fontMetrics().horizontalAdvance("123456789"));
    ASSERT_TRUE(QDir().mkpath(VELLMARK_SCREENSHOTS));
    EXPECT_TRUE(window->grab().save(QString(VELLMARK_SCREENSHOTS) + "/main-window-wide-pid.png"));
    sim.ExitProcess(123456789);
    window->Timer1_Timer();
    EXPECT_EQ(list().columnWidth(1), widened);
}

// The visible "End Program" dialogs.
std::vector<FNotResponding*> OpenDialogs() {
    std::vector<FNotResponding*> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<FNotResponding*>(widget); dialog && dialog->IsVisible())
            open.push_back(dialog);
    return open;
}

// One ending at a time: the dialog opens active with the focus on
// "Cancel"; a second "&End Process" while it asks brings it back to the
// front from behind the main window instead of asking again, and its "&End
// Now" then ends its process at once.
TEST_F(SimulatedMainWindow, ASecondEndProcessBringsTheOpenDialogToTheFront) {
    QtEndingUi ui;
    const ScopedEndingUi installedUi(ui);
    AddApp(12, "C:\\Apps\\Stubborn.exe"); // ignores close requests
    window->Timer1_Timer();
    ClickRow(12);

    enum class Step { kOpened, kBehind, kInFront } step = Step::kOpened;
    bool openedActive = false;
    bool broughtBack = false;
    std::size_t dialogsAfter = 0;
    int polls = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const std::vector<FNotResponding*> open = OpenDialogs();
        if (open.empty())
            return;
        FNotResponding& dialog = *open.front();
        if (++polls > 500) { // a step that never came: the checks below fail
            QTest::mouseClick(&dialog.CancelButton(), Qt::LeftButton);
            return;
        }
        const bool inFront = QApplication::activeWindow() == &dialog &&
                             dialog.focusWidget() == &dialog.CancelButton();
        switch (step) {
        case Step::kOpened:
            if (!inFront)
                return; // activation comes through the event queue
            openedActive = true;
            window->activateWindow();
            step = Step::kBehind;
            return;
        case Step::kBehind:
            if (QApplication::activeWindow() != window.get())
                return;
            window->Command1_Click(0);
            step = Step::kInFront;
            return;
        case Step::kInFront:
            if (!inFront)
                return;
            broughtBack = true;
            dialogsAfter = open.size();
            ASSERT_TRUE(QDir().mkpath(VELLMARK_SCREENSHOTS));
            EXPECT_TRUE(
                dialog.grab().save(QString(VELLMARK_SCREENSHOTS) + "/end-program-in-front.png"));
            QTest::mouseClick(&dialog.EndNowButton(), Qt::LeftButton);
            return;
        }
    });
    poll.start(20);
    window->Command1_Click(0);
    poll.stop();

    EXPECT_TRUE(openedActive);
    EXPECT_TRUE(broughtBack);
    EXPECT_EQ(dialogsAfter, 1u);
    EXPECT_TRUE(sim.Process(12).ended);
    EXPECT_TRUE(OpenDialogs().empty());
}

// An ending that the system refuses, "&End Now" or even the wait before
// the dialog: a message tells the user, with the program's name and ID and
// the system's text; the process and its row stay. Each message is saved
// as a picture for a person to look at.
TEST_F(SimulatedMainWindow, AnEndingThatTheSystemRefusesIsTold) {
    QtEndingUi ui;
    const ScopedEndingUi installedUi(ui);
    const struct {
        std::int32_t pid;
        const char* path;
        std::uint32_t denied;
        const char* told;
        const char* screenshot;
    } cases[] = {
        {12, "C:\\Apps\\Stubborn <b>tool.exe", kProcessTerminate,
         "Vellmark Process Manager could not end Stubborn <b>tool.exe (PID 12): "
         "Access is denied.",
         "end-failure-message"},
        {13, "C:\\Apps\\Guarded.exe", kSynchronize,
         "Vellmark Process Manager could not end Guarded.exe (PID 13): Access is denied.",
         "wait-refused-message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        AddApp(c.pid, c.path).Deny(c.denied);
        window->Timer1_Timer();
        ClickRow(c.pid);

        std::string told;
        QString caption;
        int dialogs = 0;
        testing::DialogAnswerer answer(
            20, [&](FNotResponding&) { ++dialogs; },
            [&](QMessageBox& box) {
                told = box.text().toStdString();
                caption = box.windowTitle();
                EXPECT_EQ(box.textFormat(), Qt::PlainText);
                ASSERT_TRUE(QDir().mkpath(VELLMARK_SCREENSHOTS));
                EXPECT_TRUE(
                    box.grab().save(QString(VELLMARK_SCREENSHOTS) + "/" + c.screenshot + ".png"));
            });
        window->Command1_Click(0);
        answer.Stop();

        EXPECT_EQ(dialogs, c.denied == kSynchronize ? 0 : 1) << "no dialog without the wait";
        EXPECT_EQ(caption, "Vellmark Process Manager");
        EXPECT_EQ(told, c.told);
        EXPECT_FALSE(sim.Process(c.pid).ended);
        window->Timer1_Timer();
        EXPECT_NE(RowOf(c.pid), nullptr);
    }
}

} // namespace
} // namespace vellmark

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

// "&End Now" that the system refuses: a message tells the user, with the
// program's name and ID and the system's text; the process and its row
// stay. The message is saved as a picture for a person to look at.
TEST_F(SimulatedMainWindow, EndNowThatTheSystemRefusesIsTold) {
    QtEndingUi ui;
    const ScopedEndingUi installedUi(ui);
    AddApp(12, "C:\\Apps\\Stubborn <b>tool.exe").Deny(kProcessTerminate);
    window->Timer1_Timer();
    ClickRow(12);

    std::string told;
    QString caption;
    testing::DialogAnswerer answer(20, {}, [&](QMessageBox& box) {
        told = box.text().toStdString();
        caption = box.windowTitle();
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        ASSERT_TRUE(QDir().mkpath(VELLMARK_SCREENSHOTS));
        EXPECT_TRUE(box.grab().save(QString(VELLMARK_SCREENSHOTS) + "/end-failure-message.png"));
    });
    window->Command1_Click(0);
    answer.Stop();

    EXPECT_EQ(caption, "Vellmark Process Manager");
    EXPECT_EQ(told, "Vellmark Process Manager could not end Stubborn <b>tool.exe (PID 12): "
                    "Access is denied.");
    EXPECT_FALSE(sim.Process(12).ended);
    window->Timer1_Timer();
    EXPECT_NE(RowOf(12), nullptr);
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// The main window offscreen, on the real process collection, with child
// processes of the test's own.
#include "platform/NativeSystem.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/linux/ForwardingSystem.h"
#include "tests/qt/DialogAnswerer.h"
#include "tests/support/Nobody.h"
#include "ui/RowKey.h"
#include "ui/RowOrder.h"
#include "ui/qt/FNotResponding.h"
#include "ui/qt/FProcMgr.h"
#include "ui/qt/ProcessListView.h"
#include "ui/qt/QtEndingUi.h"
#include "ui/qt/TabStrip.h"
#include "ui/qt/Twips.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>

namespace vellmark {
namespace {

using testing::ChildGroup;

QTreeWidgetItem* ItemOf(ProcessListView& list, pid_t pid) {
    return dynamic_cast<ProcessRow*>(list.RowByKey(RowKey(pid)));
}

std::vector<std::string> Column(ProcessListView& list, int column) {
    std::vector<std::string> texts;
    for (int i = 1; i <= list.Count(); ++i)
        texts.push_back(list.Row(i)->Cell(column));
    return texts;
}

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        // The tests tick by themselves: a tick of the real timer on a busy
        // machine would refresh the list in the middle of a check.
        timerWasRunning = window.Timer1().isActive();
        window.Timer1().stop();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A release of the left button over a point of the list's viewport.
    void ReleaseOver(QPoint position) {
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, position);
    }
    void ClickRow(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        list().scrollToItem(item);
        ReleaseOver(list().visualItemRect(item).center());
    }
    void ClickHeader(int column) {
        QHeaderView* header = list().header();
        const int x =
            header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    // Right of the last column there is no row.
    void ReleaseOverEmptySpace() {
        const QHeaderView* header = list().header();
        ReleaseOver(QPoint(header->sectionViewportPosition(3) + header->sectionSize(3) + 5, 5));
    }
    ProcessListView& list() { return window.ListView1(); }
    void Reap(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    FProcMgr window;
    bool timerWasRunning = false;
    ChildGroup children;
};

TEST_F(MainWindowTest, ShowsCaptionTabColumnsAndADisabledButton) {
    EXPECT_EQ(window.windowTitle(), "Vellmark Process Manager");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(window.TabStrip1().count(), 1);
    EXPECT_EQ(window.TabStrip1().tabText(0), "Processes");
    QTreeWidgetItem* header = list().headerItem();
    const char* titles[] = {"Image Name", "PID", "Mem Usage", "Mem Delta"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(header->text(column), titles[column]);
        const Qt::Alignment horizontal =
            Qt::Alignment(header->textAlignment(column)) & Qt::AlignHorizontal_Mask;
        EXPECT_EQ(horizontal, column == 0 ? Qt::AlignLeft : Qt::AlignRight) << column;
    }
    EXPECT_EQ(window.Command1().text(), "&End Process");
    EXPECT_FALSE(window.Command1().isEnabled());
    EXPECT_EQ(window.Timer1().interval(), 2000);
    EXPECT_TRUE(timerWasRunning);
    EXPECT_FALSE(list().rootIsDecorated());
    EXPECT_FALSE(list().isSortingEnabled()) << "the window sorts by itself";

    // The designed widths, widened only where a header, a process ID or a
    // name would not show in full, the columns within the list.
    const TwipsScale scale = ScaleOf(window);
    EXPECT_GE(list().columnWidth(0), scale.X(1500));
    int columns = 0;
    for (int column = 0; column < 4; ++column)
        columns += list().columnWidth(column);
    EXPECT_LE(columns, list().width());
    EXPECT_GE(list().columnWidth(1), scale.X(600));
    EXPECT_GE(list().columnWidth(2), scale.X(975));
    EXPECT_GE(list().columnWidth(3), scale.X(975));
    const QFontMetrics metrics = list().fontMetrics();
    for (int column = 1; column < 4; ++column)
        EXPECT_GT(list().columnWidth(column),
                  list().header()->fontMetrics().horizontalAdvance(header->text(column)))
            << column;
    for (int i = 1; i <= list().Count(); ++i)
        EXPECT_GT(list().columnWidth(1),
                  metrics.horizontalAdvance(QString::fromStdString(list().Row(i)->Cell(2))));
}

TEST_F(MainWindowTest, LayoutKeepsTheButtonInTheBottomRightCorner) {
    const TwipsScale scale = ScaleOf(window);
    for (const QSize size : {QSize(700, 500), QSize(449, 418), QSize(1200, 900)}) {
        window.resize(size);
        QApplication::processEvents();
        const QRect frame = window.Frame1().geometry();
        const QRect button = window.Command1().geometry();
        const int margin = scale.X(120);
        EXPECT_NEAR(button.right() + 1, frame.width() - margin, 1) << size.width();
        EXPECT_NEAR(button.bottom() + 1, frame.height() - scale.Y(120), 1) << size.width();
        EXPECT_EQ(list().geometry().left(), margin);
        EXPECT_NEAR(list().geometry().bottom() + 1, button.top() - scale.Y(120), 1);
        EXPECT_TRUE(window.TabStrip1().geometry().contains(frame));
    }
}

TEST_F(MainWindowTest, FirstFillLeavesDeltasEmptyAndTheNextTickShowsNoChange) {
    ASSERT_GT(list().Count(), 0);
    for (const auto& delta : Column(list(), 4))
        EXPECT_EQ(delta, "");
    std::map<std::string, std::string> usageBefore;
    for (int i = 1; i <= list().Count(); ++i)
        usageBefore[list().Row(i)->Cell(2)] = list().Row(i)->Cell(3);
    window.Timer1_Timer();
    int unchanged = 0;
    for (int i = 1; i <= list().Count(); ++i) {
        const ListRow& row = *list().Row(i);
        const auto before = usageBefore.find(row.Cell(2));
        if (before != usageBefore.end() && before->second == row.Cell(3)) {
            EXPECT_EQ(row.Cell(4), "0 K") << row.Cell(1);
            ++unchanged;
        }
    }
    EXPECT_GT(unchanged, 0);
}

TEST_F(MainWindowTest, ChildGetsItsRowAtTheNextTickAndLosesItTheTickAfterItEnds) {
    const pid_t child = children.Start(VELLMARK_PAUSE_CHILD);
    EXPECT_EQ(ItemOf(list(), child), nullptr);
    window.Timer1_Timer();
    QTreeWidgetItem* item = ItemOf(list(), child);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), "vellmark-test-PauseChild");
    EXPECT_EQ(item->text(1), QString::number(child));
    EXPECT_TRUE(item->text(2).endsWith(" K"));
    EXPECT_EQ(Qt::Alignment(item->textAlignment(1)) & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    testing::KillAndReap(child);
    window.Timer1_Timer();
    EXPECT_EQ(ItemOf(list(), child), nullptr);
}

TEST_F(MainWindowTest, SelectedRowWhoseProcessEndsGoesWithTheSelection) {
    const pid_t child = children.Start(VELLMARK_PAUSE_CHILD);
    window.Timer1_Timer();
    ClickRow(ItemOf(list(), child));
    ASSERT_TRUE(window.Command1().isEnabled());
    window.Timer1_Timer();
    EXPECT_TRUE(ItemOf(list(), child)->isSelected()) << "still there, still selected";

    testing::KillAndReap(child);
    window.Timer1_Timer();
    EXPECT_EQ(ItemOf(list(), child), nullptr);
    EXPECT_TRUE(list().selectedItems().isEmpty());
    EXPECT_FALSE(window.Command1().isEnabled());
}

// Every cell write shows as a change of the list's model: a tick writes
// exactly the cells whose text changed (a kernel worker's name changes with
// its work), and the PID and usage of new rows.
TEST_F(MainWindowTest, TickWritesOnlyCellsWhoseTextChanged) {
    // Rows are told apart by a mark on their items, not by their IDs: other
    // processes of the machine may end and give their IDs to new ones
    // between two ticks.
    constexpr int kMarkRole = Qt::UserRole + 1;
    window.Timer1_Timer();
    for (int round = 0; round < 2; ++round) {
        std::vector<std::vector<std::string>> before;
        for (int i = 1; i <= list().Count(); ++i) {
            list().topLevelItem(i - 1)->setData(0, kMarkRole, i - 1);
            const ListRow& row = *list().Row(i);
            before.push_back({row.Cell(3), row.Cell(4), row.Cell(1)});
        }
        const pid_t child = children.Start(VELLMARK_PAUSE_CHILD);
        QSignalSpy writes(list().model(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(list().model(), &QAbstractItemModel::rowsInserted);
        window.Timer1_Timer();
        int expected = 0;
        int added = 0;
        bool renamed = false;
        for (int i = 1; i <= list().Count(); ++i) {
            const ListRow& row = *list().Row(i);
            const QVariant mark = list().topLevelItem(i - 1)->data(0, kMarkRole);
            // A new row comes with its texts: no cell of it is written.
            if (!mark.isValid()) {
                ++added;
                continue;
            }
            const auto& old = before.at(static_cast<std::size_t>(mark.toInt()));
            expected += (old[0] != row.Cell(3)) + (old[1] != row.Cell(4)) + (old[2] != row.Cell(1));
            renamed = renamed || old[2] != row.Cell(1);
        }
        EXPECT_NE(ItemOf(list(), child), nullptr);
        EXPECT_EQ(writes.count(), expected) << "round " << round;
        // A row renamed by its process's exec moves by a reorder, which
        // takes and inserts every row: then the insertions say nothing.
        if (renamed)
            continue;
        int inserted = 0;
        for (const QList<QVariant>& insert : inserts)
            inserted += insert.at(2).toInt() - insert.at(1).toInt() + 1;
        EXPECT_EQ(inserted, added) << "round " << round;
        EXPECT_LE(inserts.count(), added) << "round " << round;
    }
}

TEST_F(MainWindowTest, ImageNameHeaderTogglesTheOrderAndStopsKeepingItSorted) {
    // Judged by the shown texts.
    const auto isSorted = [&](SortOrder order) {
        for (int i = 1; i < list().Count(); ++i) {
            const std::string here = list().topLevelItem(i - 1)->text(0).toStdString();
            const std::string next = list().topLevelItem(i)->text(0).toStdString();
            const int compared = CompareImageNames(here, next);
            if (order == SortOrder::Ascending ? compared > 0 : compared < 0)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(isSorted(SortOrder::Ascending));
    ClickHeader(1);
    EXPECT_EQ(window.Form().List().Order(), SortOrder::Descending);
    EXPECT_TRUE(isSorted(SortOrder::Descending));
    EXPECT_FALSE(list().header()->isSortIndicatorShown());

    // A new row now goes after the rows there were, out of order.
    const auto pidsBefore = Column(list(), 2);
    const std::set<std::string> known(pidsBefore.begin(), pidsBefore.end());
    const pid_t child = children.Start(VELLMARK_PAUSE_CHILD);
    window.Timer1_Timer();
    QTreeWidgetItem* item = ItemOf(list(), child);
    ASSERT_NE(item, nullptr);
    for (int i = list().indexOfTopLevelItem(item) + 1; i < list().Count(); ++i)
        EXPECT_FALSE(known.contains(list().topLevelItem(i)->text(1).toStdString()));
    EXPECT_FALSE(isSorted(SortOrder::Descending));

    ClickHeader(1);
    EXPECT_EQ(window.Form().List().Order(), SortOrder::Ascending);
    EXPECT_TRUE(isSorted(SortOrder::Ascending));
}

TEST_F(MainWindowTest, PidHeaderRefreshesAtOnceAndTheMemoryHeadersDoNothing) {
    ClickHeader(1); // stop keeping sorted, so that the order shows any sort
    const pid_t child = children.Start(VELLMARK_PAUSE_CHILD);
    for (const int column : {3, 4}) {
        const auto names = Column(list(), 1);
        ClickHeader(column);
        EXPECT_EQ(ItemOf(list(), child), nullptr) << column;
        EXPECT_EQ(Column(list(), 1), names) << column;
    }
    const auto pidsBefore = Column(list(), 2);
    const std::set<std::string> known(pidsBefore.begin(), pidsBefore.end());
    ClickHeader(2);
    QTreeWidgetItem* item = ItemOf(list(), child);
    ASSERT_NE(item, nullptr) << "refreshed at once";
    // Not sorted: only rows that are new as well follow the new one.
    for (int i = list().indexOfTopLevelItem(item) + 1; i < list().Count(); ++i)
        EXPECT_FALSE(known.contains(list().topLevelItem(i)->text(1).toStdString()));
}

TEST_F(MainWindowTest, ReleaseOverEmptySpaceClearsTheSelectionAndDisablesTheButton) {
    const pid_t child = children.Start(VELLMARK_PAUSE_CHILD);
    window.Timer1_Timer();
    ClickRow(ItemOf(list(), child));
    ASSERT_TRUE(window.Command1().isEnabled());
    // Right of the last column there is no row.
    const QHeaderView* header = list().header();
    const int pastColumns = header->sectionViewportPosition(3) + header->sectionSize(3) + 5;
    ASSERT_LT(pastColumns, list().viewport()->width());
    ReleaseOver(QPoint(pastColumns, 5));
    EXPECT_TRUE(list().selectedItems().isEmpty());
    EXPECT_FALSE(window.Command1().isEnabled());

    // A selection that the program makes, not the user, leaves the button
    // as it is.
    list().setFocus();
    list().setCurrentItem(ItemOf(list(), child));
    EXPECT_FALSE(window.Command1().isEnabled());
}

TEST_F(MainWindowTest, EndProcessWithNoSelectionDoesNothing) {
    const pid_t child = children.Start(VELLMARK_PAUSE_CHILD);
    window.Timer1_Timer();
    window.Command1_Click(0);
    EXPECT_TRUE(testing::IsRunning(child));
    ClickRow(ItemOf(list(), child));
    window.Command1_Click(1); // no such button
    EXPECT_TRUE(testing::IsRunning(child));
}

// A child without windows is asked to end by SIGTERM; one that takes it
// is gone before the dialog would come, and its row goes at the next tick.
TEST_F(MainWindowTest, EndProcessEndsAChildThatCloses) {
    QtEndingUi ui;
    const ScopedEndingUi installed(ui);
    const pid_t child = children.Start(VELLMARK_PAUSE_CHILD);
    window.Timer1_Timer();
    ClickRow(ItemOf(list(), child));
    QTest::mouseClick(&window.Command1(), Qt::LeftButton);
    testing::AwaitZombie(child);
    EXPECT_FALSE(testing::IsRunning(child));
    EXPECT_NE(ItemOf(list(), child), nullptr) << "the row stays until the next tick";
    Reap(child);
    window.Timer1_Timer();
    EXPECT_EQ(ItemOf(list(), child), nullptr);
}

// A child that ignores the request: after the dialog delay the real
// dialog asks, naming the program, and "&End Now" ends it. The dialog
// comes back to the main window, which then activates again.
TEST_F(MainWindowTest, EndProcessOnAChildThatDoesNotCloseAsksAndEndsItNow) {
    QtEndingUi ui(&window);
    const ScopedEndingUi installed(ui);
    const pid_t child = children.Start("/bin/sh", {"-c", "trap '' TERM; exec sleep 60"});
    ASSERT_TRUE(testing::AwaitSleepingIn(child, "/bin/sleep")); // the shell has become sleep
    window.Timer1_Timer();
    ClickRow(ItemOf(list(), child));
    bool asked = false;
    testing::DialogAnswerer answer(50, [&](FNotResponding& dialog) {
        asked = true;
        // "&End Process" on another row meanwhile brings this dialog
        // forward, which names the program it is about.
        ClickRow(ItemOf(list(), ::getpid()));
        window.Command1_Click(0);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.windowTitle(), "End Program - sleep");
        EXPECT_EQ(dialog.Label1().text(), "This program is not responding.");
        // A fixed-size transient of the main window, on every desktop.
        ASSERT_NE(dialog.windowHandle(), nullptr);
        EXPECT_EQ(dialog.windowHandle()->transientParent(), window.windowHandle());
        EXPECT_EQ(dialog.windowHandle()->minimumSize(), dialog.windowHandle()->maximumSize());
    });
    // A click of the button gives it the focus.
    window.Command1().setFocus();
    window.Command1_Click(0);
    answer.Stop();
    EXPECT_TRUE(asked);
    testing::AwaitZombie(child);
    EXPECT_FALSE(testing::IsRunning(child));
    // The window, active again, gives the keys to the list.
    EXPECT_EQ(window.focusWidget(), &list());
}

// Keys typed while the window waits (Alt+E again, or a plain E) were
// queued for the main window: they do not answer the dialog, which asks
// with its program still running.
TEST_F(MainWindowTest, KeysQueuedDuringTheWaitDoNotAnswerTheDialog) {
    QtEndingUi ui;
    const ScopedEndingUi installed(ui);
    const pid_t child = children.Start("/bin/sh", {"-c", "trap '' TERM; exec sleep 60"});
    ASSERT_TRUE(testing::AwaitSleepingIn(child, "/bin/sleep"));
    window.Timer1_Timer();
    ClickRow(ItemOf(list(), child));
    for (const Qt::KeyboardModifiers modifiers : {Qt::AltModifier, Qt::NoModifier}) {
        QCoreApplication::postEvent(&window,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_E, modifiers, "e"));
        QCoreApplication::postEvent(&window,
                                    new QKeyEvent(QEvent::KeyRelease, Qt::Key_E, modifiers, "e"));
    }
    bool askedWithItRunning = false;
    testing::DialogAnswerer answer(50, [&](FNotResponding& dialog) {
        askedWithItRunning = dialog.isVisible() && testing::IsRunning(child);
    });
    window.Command1_Click(0);
    answer.Stop();
    EXPECT_TRUE(askedWithItRunning);
    testing::AwaitZombie(child);
}

// At the start the keys go to the list: arrows and typing a name work
// without a Tab first.
TEST_F(MainWindowTest, TheListHasTheFocusAtTheStart) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), &list());
}

// The keyboard selects as a mouse release does: arrows, Home and End, and
// type-ahead enable "&End Process"; Enter does nothing new.
TEST_F(MainWindowTest, ASelectionMadeWithTheKeyboardEnablesEndProcess) {
    const pid_t child = children.Start(VELLMARK_PAUSE_CHILD);
    window.Timer1_Timer();
    list().setFocus();
    const auto expectSelected = [&](const char* how) {
        EXPECT_NE(list().SelectedRow(), nullptr) << how;
        EXPECT_TRUE(window.Command1().isEnabled()) << how;
        ReleaseOverEmptySpace();
        ASSERT_FALSE(window.Command1().isEnabled()) << how;
    };
    QTest::keyClick(&list(), Qt::Key_End);
    EXPECT_EQ(list().SelectedRow(), list().Row(list().Count()));
    expectSelected("End");
    QTest::keyClick(&list(), Qt::Key_Home);
    EXPECT_EQ(list().SelectedRow(), list().Row(1));
    expectSelected("Home");
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(list().SelectedRow(), list().Row(2));
    expectSelected("Down");
    QTest::keyClick(&list(), Qt::Key_Up);
    EXPECT_EQ(list().SelectedRow(), list().Row(1));
    expectSelected("Up");

    QTest::keyClick(&list(), Qt::Key_Return);
    EXPECT_EQ(list().SelectedRow(), nullptr);
    EXPECT_FALSE(window.Command1().isEnabled()) << "Enter selects nothing";

    list().setCurrentItem(nullptr); // type-ahead then searches the names
    QTest::keyClicks(&list(), "vellmark-test-pause");
    ASSERT_NE(list().SelectedRow(), nullptr);
    EXPECT_EQ(list().SelectedRow()->Cell(1), "vellmark-test-PauseChild");
    EXPECT_TRUE(window.Command1().isEnabled());
    QTest::keyClick(&list(), Qt::Key_Return);
    QTest::keyClick(&list(), Qt::Key_Enter);
    EXPECT_TRUE(window.Command1().isEnabled());
    EXPECT_TRUE(testing::IsRunning(child)) << "Enter ends nothing";
}

// The same process running another program (exec) keeps its row and its
// selection; the row's name follows.
TEST_F(MainWindowTest, AProcessThatRunsAnotherProgramKeepsItsRowUnderTheNewName) {
    const testing::ProgramCopy pause(VELLMARK_PAUSE_CHILD, "vellmark-test-PauseChild");
    const std::string fifo = pause.Path() + ".go";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child =
        children.Start("/bin/sh", {"-c", "read line < \"$0\"; exec \"$1\"", fifo, pause.Path()});
    window.Timer1_Timer();
    QTreeWidgetItem* item = ItemOf(list(), child);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->text(0), "vellmark-test-PauseChild");
    ClickRow(item);

    std::ofstream(fifo) << "go\n";
    ASSERT_TRUE(testing::AwaitSleepingIn(child, pause.Path()));
    window.Timer1_Timer();
    EXPECT_EQ(ItemOf(list(), child), item);
    EXPECT_EQ(item->text(0), "vellmark-test-PauseChild");
    EXPECT_TRUE(item->isSelected());
    EXPECT_TRUE(window.Command1().isEnabled());
}

// Children that the test ends and reaps right after the process
// enumeration has listed them, before the list's records open them, once
// armed; and in any case when it goes.
class EndsAfterListing : public testing::ForwardingSystem {
public:
    EndsAfterListing() : ForwardingSystem(NativeSystem()) {}
    ~EndsAfterListing() override { EndChildren(); }
    EndsAfterListing(const EndsAfterListing&) = delete;
    EndsAfterListing& operator=(const EndsAfterListing&) = delete;

    pid_t Start() {
        children_.push_back(testing::SpawnProgram(VELLMARK_PAUSE_CHILD));
        return children_.back();
    }
    bool EnumProcesses(std::span<std::int32_t> ids, std::uint32_t& bytesNeeded) override {
        const bool listed = ForwardingSystem::EnumProcesses(ids, bytesNeeded);
        // A list that did not fit is asked for again: the children end
        // after the one that lists them.
        if (armed && listed) {
            const auto shown = ids.first(std::min<std::size_t>(bytesNeeded / 4, ids.size()));
            for (const pid_t child : children_)
                listedAll =
                    listedAll && std::find(shown.begin(), shown.end(), child) != shown.end();
            EndChildren();
            armed = false;
        }
        return listed;
    }

    bool armed = false;
    bool listedAll = true;

private:
    void EndChildren() {
        for (const pid_t child : children_)
            testing::KillAndReap(child);
        children_.clear();
    }
    std::vector<pid_t> children_;
};

TEST_F(MainWindowTest, AProcessThatEndsBetweenItsListingAndItsOpeningGetsNoRow) {
    EndsAfterListing system;
    const pid_t known = system.Start();
    window.Timer1_Timer();
    ClickRow(ItemOf(list(), known));
    ASSERT_TRUE(window.Command1().isEnabled());
    const pid_t fresh = system.Start();
    system.armed = true;
    {
        const ScopedSystem installed(system);
        window.Timer1_Timer();
    }
    EXPECT_TRUE(system.listedAll);
    EXPECT_EQ(ItemOf(list(), known), nullptr) << "its row goes";
    EXPECT_EQ(ItemOf(list(), fresh), nullptr) << "it gets none";
    EXPECT_TRUE(list().selectedItems().isEmpty());
    EXPECT_FALSE(window.Command1().isEnabled());
    // The records made through the test's system go before it does.
    window.Timer1_Timer();
}

// Names with control characters: the window shows each as U+FFFD, so a
// name can never look like two rows or another program.
TEST_F(MainWindowTest, NamesShowTheirControlCharactersVisibly) {
    struct Case {
        std::string fileName;
        QString shown;
    };
    const Case cases[] = {
        {"forged\nline", QString("forged") + QChar(0xFFFD) + "line"},
        {"clear\x1b[2J", QString("clear") + QChar(0xFFFD) + "[2J"},
        {"tab\there", QString("tab") + QChar(0xFFFD) + "here"},
    };
    std::vector<std::unique_ptr<testing::ProgramCopy>> copies;
    std::vector<pid_t> pids;
    for (const Case& c : cases) {
        copies.push_back(std::make_unique<testing::ProgramCopy>(VELLMARK_PAUSE_CHILD, c.fileName));
        pids.push_back(children.Start(copies.back()->Path()));
    }
    window.Timer1_Timer();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        QTreeWidgetItem* item = ItemOf(list(), pids[i]);
        ASSERT_NE(item, nullptr);
        const QString name = item->text(0);
        for (const QChar c : name)
            EXPECT_NE(c.category(), QChar::Other_Control) << name.toStdString();
        EXPECT_EQ(name, cases[i].shown);
    }
}

// As another user than the process's owner (run as root, the window runs
// as nobody for a while), "&End Now" cannot end the process: the user is
// told so with the system's text, and the row stays.
class AsNobody {
public:
    AsNobody() {
        ok_ = ::setresgid(testing::kNobody, testing::kNobody, 0) == 0 &&
              ::setresuid(testing::kNobody, testing::kNobody, 0) == 0;
    }
    ~AsNobody() {
        ::setresuid(0, 0, 0);
        ::setresgid(0, 0, 0);
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

TEST_F(MainWindowTest, EndNowThatTheSystemRefusesIsToldAndTheRowStays) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user";
    QtEndingUi ui;
    const ScopedEndingUi installed(ui);
    const pid_t child = children.Start(VELLMARK_PAUSE_CHILD);
    QString told;
    QString caption;
    QString name;
    {
        const AsNobody nobody;
        ASSERT_TRUE(nobody.ok());
        window.Timer1_Timer();
        QTreeWidgetItem* item = ItemOf(list(), child);
        ASSERT_NE(item, nullptr);
        name = item->text(0);
        ClickRow(item);
        const testing::DialogAnswerer answer(50, {}, [&](QMessageBox& box) {
            told = box.text();
            caption = box.windowTitle();
        });
        window.Command1_Click(0);
    }
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(caption, "Vellmark Process Manager");
    EXPECT_EQ(told, "Vellmark Process Manager could not end " + name + " (PID " +
                        QString::number(child) + "): Access is denied.");
    EXPECT_TRUE(testing::IsRunning(child));
    window.Timer1_Timer();
    EXPECT_NE(ItemOf(list(), child), nullptr);
}

} // namespace
} // namespace vellmark

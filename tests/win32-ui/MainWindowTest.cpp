// SPDX-License-Identifier: MIT
// The main window on the real system under wine, with the helper window
// program as the process it lists and ends.
#include "TestSupport.h"
#include "platform/win32/WideText.h"
#include "tests/sim/SimulatedSystem.h"
#include "tests/win32/HelperProcess.h"
#include "ui/MainWindowDesign.h"
#include "ui/ParseKilobytes.h"
#include "ui/RowKey.h"
#include "ui/RowOrder.h"
#include "ui/win32/FProcMgr.h"
#include "ui/win32/MessagePump.h"
#include "ui/win32/Win32EndingUi.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>

namespace vellmark {
namespace {

using namespace std::chrono_literals;
using win32_ui::FProcMgr;
using win32_ui::ProcessListView;
using namespace win32_ui_test;

// From a thread of the test: waits for a condition on the UI thread's
// windows, polling, while the UI thread is busy with an ending.
bool AwaitUi(const std::function<bool()>& condition) {
    return testing::AwaitWith(condition, [] { std::this_thread::sleep_for(20ms); });
}

// The UI thread's window with the keyboard focus.
HWND FocusOf(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(thread, &info);
    return info.hwndFocus;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<FProcMgr>();
        window_->Show();
        ::SetForegroundWindow(window_->Handle());
        // Shown, and filled at its first activation.
        ASSERT_TRUE(PumpUntil([this] { return Painted(window_->Handle()) && List().Count() > 0; }));
    }
    void TearDown() override { window_.reset(); }

    ProcessListView& List() { return window_->ListView1(); }
    bool ButtonEnabled() const { return ::IsWindowEnabled(window_->Command1()) != FALSE; }
    ListRow* RowOf(const HelperWindow& helper) {
        return List().RowByKey(RowKey(helper.ProcessID()));
    }
    // The centre of a row in the list's client area.
    POINT RowCentre(const ListRow& row) {
        RECT item{};
        item.left = LVIR_BOUNDS;
        ::SendMessageW(List().Handle(), LVM_GETITEMRECT, List().PositionOf(row) - 1,
                       reinterpret_cast<LPARAM>(&item));
        return POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    }
    // The centre of a column's header item in the list's client area.
    POINT HeaderCentre(int column) {
        HWND header = reinterpret_cast<HWND>(::SendMessageW(List().Handle(), LVM_GETHEADER, 0, 0));
        RECT item{};
        ::SendMessageW(header, HDM_GETITEMRECT, column - 1, reinterpret_cast<LPARAM>(&item));
        POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ::MapWindowPoints(header, List().Handle(), &centre, 1);
        return centre;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int position = 1; position <= List().Count(); ++position)
            names.push_back(List().ShownText(position, kImageNameColumn));
        return names;
    }
    void SelectByMouse(const ListRow& row) { ClickAt(List().Handle(), RowCentre(row)); }
    // Lists the helper at a tick, scrolls its row into view and clicks it;
    // the row, or null when the helper is not listed.
    ListRow* ListAndSelect(const HelperWindow& helper) {
        window_->Timer1_Timer();
        ListRow* row = RowOf(helper);
        if (row == nullptr)
            return nullptr;
        ::SendMessageW(List().Handle(), LVM_ENSUREVISIBLE, List().PositionOf(*row) - 1, FALSE);
        SelectByMouse(*row);
        return row;
    }

    win32_ui::Win32EndingUi endingUi_;
    ScopedEndingUi installed_{endingUi_};
    std::unique_ptr<FProcMgr> window_;
};

// The colours a control shows on the screen as it was last painted, with
// no redraw asked for first.
std::set<std::uint32_t> ColoursShownBy(HWND control) {
    RECT place{};
    ::GetWindowRect(control, &place);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    void* bits = nullptr;
    const win32_ui::UniqueBitmap bitmap = win32_ui::TopDownBitmap(width, height, bits);
    std::set<std::uint32_t> colours;
    if (!bitmap)
        return colours;
    HDC memory = ::CreateCompatibleDC(nullptr);
    HGDIOBJ previous = ::SelectObject(memory, bitmap.get());
    HDC screen = ::GetDC(nullptr);
    ::BitBlt(memory, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    colours.insert(pixels, pixels + width * height);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    return colours;
}

// Made larger and smaller again, the window shows its controls drawn: the
// disabled button is no blank box.
TEST_F(MainWindowTest, AResizedWindowShowsItsControlsDrawn) {
    RECT frame{};
    ::GetWindowRect(window_->Handle(), &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    for (const int grow : {120, -60, 200, 0}) {
        ::SetWindowPos(window_->Handle(), nullptr, 0, 0, width + grow, height + grow,
                       SWP_NOMOVE | SWP_NOZORDER);
        (void)PumpUntil([&] { return Painted(window_->Handle()); });
        EXPECT_GT(ColoursShownBy(window_->Command1()).size(), 2u) << grow;
    }
    EXPECT_TRUE(SaveScreenshot(window_->Handle(), "win32-main-window-resized"));
}

// At the start the keys go to the list, not to the window itself: arrows
// and typing a name work without a Tab first.
TEST_F(MainWindowTest, TheListHasTheFocusAtTheStart) {
    win32_ui::PumpPendingMessages();
    EXPECT_EQ(::GetFocus(), List().Handle());
}

TEST_F(MainWindowTest, ShowsCaptionTabColumnsAndADisabledButton) {
    EXPECT_EQ(WindowText(window_->Handle()), kProgramCaption);
    EXPECT_NE(::SendMessageW(window_->Handle(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessageW(window_->Handle(), WM_GETICON, ICON_SMALL, 0), 0);
    ASSERT_EQ(window_->TabStrip1().TabCount(), 1);
    EXPECT_EQ(window_->TabStrip1().TabText(0), "Processes");

    ASSERT_EQ(List().ColumnCount(), 4);
    const struct {
        const char* header;
        ColumnAlignment alignment;
    } columns[] = {{"Image Name", ColumnAlignment::Left},
                   {"PID", ColumnAlignment::Right},
                   {"Mem Usage", ColumnAlignment::Right},
                   {"Mem Delta", ColumnAlignment::Right}};
    for (int column = 1; column <= 4; ++column) {
        EXPECT_EQ(List().ColumnText(column), columns[column - 1].header);
        EXPECT_EQ(List().Alignment(column), columns[column - 1].alignment) << column;
    }
    EXPECT_EQ(WindowText(window_->Command1()), "&End Process");
    EXPECT_FALSE(ButtonEnabled());
    EXPECT_EQ(window_->Timer1().Interval(), 2000u);
    EXPECT_TRUE(window_->Timer1().Running());
    // The first activation filled the list: this test program has its row.
    EXPECT_NE(List().RowByKey(RowKey(static_cast<std::int32_t>(::GetCurrentProcessId()))), nullptr);
    EXPECT_TRUE(SaveScreenshot(window_->Handle(), "win32-main-window"));
}

TEST_F(MainWindowTest, LayoutKeepsTheButtonInTheBottomRightCornerOfTheFrame) {
    ::SetWindowPos(window_->Handle(), nullptr, 0, 0, 700, 560, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(PumpUntil([this] {
        RECT outer{};
        ::GetWindowRect(window_->Handle(), &outer);
        return outer.right - outer.left == 700 && outer.bottom - outer.top == 560;
    }));
    RECT frame{};
    ::GetClientRect(window_->Frame1().Handle(), &frame);
    const RECT button = win32_ui::PlaceInParent(window_->Command1());
    const RECT list = win32_ui::PlaceInParent(List().Handle());
    // The margin is the list's left edge, 120 twips.
    const int margin = list.left;
    EXPECT_NEAR(frame.right - button.right, margin, 1);
    EXPECT_NEAR(frame.bottom - button.bottom, margin, 1);
    EXPECT_NEAR(frame.right - list.right, margin, 1);
    EXPECT_NEAR(button.top - list.bottom, margin, 1);
    // Minimised, nothing moves; restored, the layout is the same again.
    ::ShowWindow(window_->Handle(), SW_MINIMIZE);
    ASSERT_TRUE(PumpUntil([this] { return ::IsIconic(window_->Handle()) != FALSE; }));
    EXPECT_EQ(win32_ui::PlaceInParent(window_->Command1()).left, button.left);
    ::ShowWindow(window_->Handle(), SW_RESTORE);
    ASSERT_TRUE(PumpUntil([this] { return Painted(window_->Handle()); }));
    EXPECT_EQ(win32_ui::PlaceInParent(window_->Command1()).left, button.left);
}

TEST_F(MainWindowTest, AHelperGetsItsRowAtTheNextTickAndLosesItTheTickAfterItEnds) {
    HelperWindow helper(L"closes");
    ASSERT_NE(helper.Window(), nullptr);
    EXPECT_EQ(RowOf(helper), nullptr);
    window_->Timer1_Timer();
    ListRow* row = RowOf(helper);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Cell(kImageNameColumn), "vellmark-win32-test-window.exe");
    const int position = List().PositionOf(*row);
    EXPECT_EQ(List().ShownText(position, kPidColumn), std::to_string(helper.ProcessID()));
    EXPECT_TRUE(List().ShownText(position, kMemUsageColumn).ends_with(" K"));

    helper.End();
    EXPECT_NE(RowOf(helper), nullptr);
    window_->Timer1_Timer();
    EXPECT_EQ(RowOf(helper), nullptr);
}

// Processes that refuse the three masks: one grants the limited query right
// and the right to wait, one only the right to wait. Both show by name and
// with their memory.
TEST_F(MainWindowTest, ProcessesThatRefuseTheThreeMasksShowTheirNameAndUsage) {
    using win32_testing::HelperProcess;
    HelperProcess limited(win32_testing::kWaiting, nullptr, SW_SHOWNORMAL,
                          PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE);
    HelperProcess waitOnly(win32_testing::kWaiting, nullptr, SW_SHOWNORMAL, SYNCHRONIZE);
    window_->Timer1_Timer();
    for (const HelperProcess* helper : {&limited, &waitOnly}) {
        ListRow* row = List().RowByKey(RowKey(helper->Pid()));
        ASSERT_NE(row, nullptr) << helper->Pid();
        const int position = List().PositionOf(*row);
        EXPECT_EQ(List().ShownText(position, kImageNameColumn), "vellmark-test-Waiting.exe");
        EXPECT_GT(ParseKilobytes(List().ShownText(position, kMemUsageColumn)), 0);
        ::SendMessageW(List().Handle(), LVM_ENSUREVISIBLE, position - 1, FALSE);
    }
    ASSERT_TRUE(PumpUntil([this] { return Painted(window_->Handle()); }));
    EXPECT_TRUE(SaveScreenshot(window_->Handle(), "win32-main-window-refusing-processes"));
}

// On the simulated system, which gives a wider ID on demand: the PID column
// widens for it at the next tick and stays when it goes.
TEST(Win32SimulatedMainWindow, ThePidColumnWidensForAWiderIdThatComesLater) {
    sim::SimulatedSystem sim;
    sim.AddIdleProcess();
    sim.AddProcess(10).AddModule("C:\\Apps\\bravo.exe");
    const ScopedSystem installed(sim);
    FProcMgr window;
    window.Show();
    ASSERT_TRUE(
        PumpUntil([&] { return Painted(window.Handle()) && window.ListView1().Count() > 0; }));
    const HWND list = window.ListView1().Handle();
    const auto pidWidth = [list] {
        return static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
    };
    const int before = pidWidth();
    sim.AddProcess(123456789).AddModule("C:\\Apps\\late.exe");
    window.Timer1_Timer();
    const int widened = pidWidth();
    EXPECT_GT(widened, before);
    EXPECT_GE(widened,
              ::SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"123456789")));
    ASSERT_TRUE(PumpUntil([&] { return Painted(window.Handle()); }));
    EXPECT_TRUE(SaveScreenshot(window.Handle(), "win32-main-window-wide-pid"));
    sim.ExitProcess(123456789);
    window.Timer1_Timer();
    EXPECT_EQ(pidWidth(), widened);
}

// On the simulated system, which refuses even the right to wait on demand
// (wine always grants it): "&End Process" tells the user in a message box,
// with the program's name and ID and the system's text, and asks nothing;
// once the box is closed, the list has the focus again.
TEST(Win32SimulatedMainWindow, AnEndingWhoseWaitTheSystemRefusesIsTold) {
    sim::SimulatedSystem sim;
    sim.AddIdleProcess();
    sim.AddProcess(12).AddModule("C:\\Apps\\Guarded.exe").Deny(kSynchronize);
    const ScopedSystem installed(sim);
    win32_ui::Win32EndingUi endingUi;
    const ScopedEndingUi installedUi(endingUi);
    FProcMgr window;
    window.Show();
    ASSERT_TRUE(PumpUntil([&] { return window.ListView1().RowByKey(RowKey(12)) != nullptr; }));
    ListRow* row = window.ListView1().RowByKey(RowKey(12));
    ASSERT_NE(row, nullptr);
    window.ListView1().Select(window.ListView1().PositionOf(*row));

    const DWORD uiThread = ::GetCurrentThreadId();
    const HWND main = window.Handle();
    std::string told;
    bool askedFirst = false;
    std::thread answer([&] {
        (void)testing::AwaitWith(
            [&] {
                askedFirst = askedFirst || FindEndProgramDialog(uiThread) != nullptr;
                for (HWND box : FindWindowsOf(uiThread, kProgramCaption)) {
                    if (box == main)
                        continue;
                    wchar_t text[512] = {};
                    ::GetDlgItemTextW(box, 0xFFFF, text, 512); // a message box's text
                    told = win32_backend::Utf8FromWide(text);
                    SaveScreenshot(box, "win32-wait-refused-message");
                    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                    return true;
                }
                return false;
            },
            [] { std::this_thread::sleep_for(20ms); });
    });
    window.Command1_Click(0);
    answer.join();

    EXPECT_FALSE(askedFirst);
    EXPECT_EQ(told, "Vellmark Process Manager could not end Guarded.exe (PID 12): Access is "
                    "denied.");
    EXPECT_FALSE(sim.Process(12).ended);
    // Back from the message, the keys go to the list.
    win32_ui::PumpPendingMessages();
    EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == main; }));
    EXPECT_EQ(::GetFocus(), window.ListView1().Handle());
}

TEST_F(MainWindowTest, TheMemoryColumnsFollowAHelperThatGrows) {
    HelperWindow helper(L"grows");
    ASSERT_NE(helper.Window(), nullptr);
    window_->Timer1_Timer();
    window_->Timer1_Timer();
    ListRow* row = RowOf(helper);
    ASSERT_NE(row, nullptr);
    const std::int64_t before = ParseKilobytes(row->Cell(kMemUsageColumn));
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(helper.Window(), WM_APP, 0, 0, SMTO_BLOCK, 10000, &result);
    window_->Timer1_Timer();
    const std::int64_t after = ParseKilobytes(row->Cell(kMemUsageColumn));
    EXPECT_GE(after - before, 15 * 1024) << before << " K, then " << after << " K";
    const std::int64_t delta = ParseKilobytes(row->Cell(kMemDeltaColumn));
    EXPECT_EQ(delta, after - before);
    // The control shows what the row holds.
    EXPECT_EQ(List().ShownText(List().PositionOf(*row), kMemDeltaColumn),
              row->Cell(kMemDeltaColumn));
}

TEST_F(MainWindowTest, HeaderClicksSortByNameRefreshOnPidAndDoNothingOnTheMemoryColumns) {
    const auto sorted = [this](bool ascending) {
        const std::vector<std::string> names = Names();
        for (std::size_t i = 1; i < names.size(); ++i) {
            const int order = CompareImageNames(names[i - 1], names[i]);
            if (ascending ? order > 0 : order < 0)
                return false;
        }
        return true;
    };
    const auto shown = [this] {
        std::string all;
        for (const std::string& name : Names())
            all += name + " | ";
        return all;
    };
    // Only the clicks refresh here: the timer's ticks are stopped.
    ::KillTimer(window_->Handle(), FProcMgr::kTimerId);
    // Clicks further apart than a double click.
    const auto click = [this](int column) {
        ClickAt(List().Handle(), HeaderCentre(column));
        PumpFor(std::chrono::milliseconds(::GetDoubleClickTime() + 100));
    };
    ASSERT_TRUE(sorted(true)) << shown();
    click(kImageNameColumn);
    EXPECT_TRUE(sorted(false)) << shown();
    click(kImageNameColumn);
    EXPECT_TRUE(sorted(true)) << shown();

    HelperWindow helper(L"closes");
    ASSERT_NE(helper.Window(), nullptr);
    for (const int column : {kMemUsageColumn, kMemDeltaColumn}) {
        const std::vector<std::string> before = Names();
        click(column);
        EXPECT_EQ(Names(), before) << column;
        EXPECT_EQ(RowOf(helper), nullptr) << column;
    }
    std::set<std::string> keysBefore;
    for (int position = 1; position <= List().Count(); ++position)
        keysBefore.insert(List().Row(position)->Key());
    click(kPidColumn);
    ListRow* row = RowOf(helper);
    ASSERT_NE(row, nullptr);
    // The list no longer keeps itself sorted: the new row comes after
    // every row that was there and still is (other processes may have
    // started, or ended, meanwhile).
    for (int position = List().PositionOf(*row) + 1; position <= List().Count(); ++position)
        EXPECT_FALSE(keysBefore.contains(List().Row(position)->Key())) << position << shown();
}

TEST_F(MainWindowTest, AMouseReleaseOverARowEnablesTheButtonAndOverEmptySpaceDisablesIt) {
    HelperWindow helper(L"closes");
    ListRow* row = ListAndSelect(helper);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->IsSelected());
    EXPECT_TRUE(ButtonEnabled());

    RECT client{};
    ::GetClientRect(List().Handle(), &client);
    RECT last{};
    last.left = LVIR_BOUNDS;
    ::SendMessageW(List().Handle(), LVM_GETITEMRECT, List().Count() - 1,
                   reinterpret_cast<LPARAM>(&last));
    ASSERT_LT(last.bottom + 10, client.bottom) << "no empty space below the rows";
    ClickAt(List().Handle(), POINT{20, (last.bottom + client.bottom) / 2});
    EXPECT_EQ(List().SelectedRow(), nullptr);
    EXPECT_FALSE(ButtonEnabled());
}

// A press on the half-shown last row scrolls it into view before the
// release: the release selects that row all the same.
TEST_F(MainWindowTest, AClickOnAHalfShownRowSelectsIt) {
    window_->Timer1_Timer();
    const HWND list = List().Handle();
    // The window made lower, a pixel at a time, until a row shows in part.
    const auto halfShown = [&]() -> int {
        RECT client{};
        ::GetClientRect(list, &client);
        for (int position = 1; position <= List().Count(); ++position) {
            RECT item{};
            item.left = LVIR_BOUNDS;
            ::SendMessageW(list, LVM_GETITEMRECT, position - 1, reinterpret_cast<LPARAM>(&item));
            if (item.top < client.bottom - 3 && item.bottom > client.bottom + 3)
                return position;
        }
        return 0;
    };
    RECT frame{};
    ::GetWindowRect(window_->Handle(), &frame);
    int position = halfShown();
    for (int height = frame.bottom - frame.top; position == 0 && height > 150; --height) {
        ::SetWindowPos(window_->Handle(), nullptr, 0, 0, frame.right - frame.left, height,
                       SWP_NOMOVE | SWP_NOZORDER);
        win32_ui::PumpPendingMessages();
        position = halfShown();
    }
    ASSERT_NE(position, 0) << "no row shows in part";
    ListRow* row = List().Row(position);
    ASSERT_NE(row, nullptr);
    RECT client{};
    ::GetClientRect(list, &client);
    RECT item{};
    item.left = LVIR_BOUNDS;
    ::SendMessageW(list, LVM_GETITEMRECT, position - 1, reinterpret_cast<LPARAM>(&item));
    ClickAt(list, POINT{20, (item.top + client.bottom) / 2});
    EXPECT_EQ(List().SelectedRow(), row);
    EXPECT_TRUE(ButtonEnabled());
}

TEST_F(MainWindowTest, ASelectionMadeWithTheKeyboardEnablesTheButton) {
    ASSERT_GT(List().Count(), 0);
    ASSERT_EQ(List().SelectedRow(), nullptr);
    ::SetFocus(List().Handle());
    ::PostMessageW(List().Handle(), WM_KEYDOWN, VK_DOWN, 1);
    ::PostMessageW(List().Handle(), WM_KEYUP, VK_DOWN, 0xC0000001);
    EXPECT_TRUE(PumpUntil([this] { return List().SelectedRow() != nullptr; }));
    EXPECT_TRUE(ButtonEnabled());
}

TEST_F(MainWindowTest, TheAccessKeyPressesEndProcess) {
    HelperWindow helper(L"closes");
    ASSERT_NE(ListAndSelect(helper), nullptr);
    ASSERT_TRUE(ButtonEnabled());
    // Alt+E, with the focus in the list.
    constexpr LPARAM kAltDown = 1 << 29;
    ::PostMessageW(List().Handle(), WM_SYSCHAR, 'e', kAltDown | 1);
    EXPECT_TRUE(PumpUntil([&] { return helper.HasEnded(); }));
}

TEST_F(MainWindowTest, EndProcessEndsAHelperThatClosesWithNoDialog) {
    HelperWindow helper(L"closes");
    ASSERT_NE(ListAndSelect(helper), nullptr);
    ASSERT_TRUE(ButtonEnabled());

    ::SendMessageW(window_->Command1(), BM_CLICK, 0, 0);
    EXPECT_TRUE(helper.HasEnded(2000ms));
    EXPECT_EQ(endingUi_.OpenDialogs(), 0u);
    // The row goes at the next tick, not at once.
    EXPECT_NE(RowOf(helper), nullptr);
    window_->Timer1_Timer();
    EXPECT_EQ(RowOf(helper), nullptr);
}

// "&End Process" on a helper that ignores the close request: the dialog
// comes after the wait, and a thread of the test answers it with a button.
class EndProcessDialogTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EndProcessDialogTest, TheDialogsButtonDecides) {
    const bool endNow = GetParam();
    HelperWindow helper(L"ignores");
    ASSERT_NE(ListAndSelect(helper), nullptr);
    ASSERT_TRUE(ButtonEnabled());

    const DWORD uiThread = ::GetCurrentThreadId();
    std::string caption;
    bool seen = false;
    std::thread answer([&] {
        HWND dialog = nullptr;
        if (!testing::Await([&] { return (dialog = FindEndProgramDialog(uiThread)) != nullptr; }))
            return;
        seen = true;
        caption = WindowText(dialog);
        (void)testing::Await([&] { return Painted(dialog); });
        SaveScreenshot(dialog,
                       endNow ? "win32-end-process-dialog" : "win32-end-process-dialog-cancel");
        ::PostMessageW(::GetDlgItem(dialog, endNow ? win32_ui::FNotResponding::kEndNowId
                                                   : win32_ui::FNotResponding::kCancelId),
                       BM_CLICK, 0, 0);
    });
    window_->Command1_Click(0);
    answer.join();

    ASSERT_TRUE(seen);
    // The main window's ending names the program in the caption.
    EXPECT_EQ(caption, "End Program - vellmark-win32-test-window.exe");
    EXPECT_EQ(helper.HasEnded(3000ms), endNow);
    // The main window, active again after the dialog, was activated: no
    // selection, the button disabled, and the keys go to the list.
    win32_ui::PumpPendingMessages();
    if (::GetActiveWindow() != window_->Handle())
        ::SetActiveWindow(window_->Handle());
    EXPECT_TRUE(PumpUntil([this] { return ::GetActiveWindow() == window_->Handle(); }));
    EXPECT_EQ(List().SelectedRow(), nullptr);
    EXPECT_FALSE(ButtonEnabled());
    EXPECT_EQ(::GetFocus(), List().Handle());
}

// One ending at a time: while the "End Program" dialog asks, the main
// window is made active again and "&End Process" clicked; the dialog comes
// back to the front, active with the focus on "Cancel", and no second one
// opens. Its "&End Now" then ends the helper at once.
TEST_F(MainWindowTest, ASecondEndProcessBringsTheOpenDialogToTheFront) {
    HelperWindow helper(L"ignores");
    ASSERT_NE(ListAndSelect(helper), nullptr);

    const DWORD uiThread = ::GetCurrentThreadId();
    const HWND main = window_->Handle();
    const HWND button = window_->Command1();
    const auto state = [uiThread] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        ::GetGUIThreadInfo(uiThread, &info);
        return info;
    };
    bool openedInFront = false;
    bool behind = false;
    bool broughtBack = false;
    std::size_t dialogs = 0;
    std::thread act([&] {
        HWND dialog = nullptr;
        AwaitUi([&] { return (dialog = FindEndProgramDialog(uiThread)) != nullptr; });
        if (dialog == nullptr)
            return;
        const HWND cancel = ::GetDlgItem(dialog, win32_ui::FNotResponding::kCancelId);
        const auto inFront = [&] {
            const GUITHREADINFO info = state();
            return info.hwndActive == dialog && info.hwndFocus == cancel;
        };
        openedInFront = AwaitUi(inFront);
        ::SetForegroundWindow(main);
        behind = AwaitUi([&] { return state().hwndActive == main; });
        // The button's click as the window gets it, whatever its state.
        ::PostMessageW(main, WM_COMMAND, MAKEWPARAM(FProcMgr::kEndProcessId, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
        broughtBack = AwaitUi(inFront);
        dialogs = FindWindowsOf(uiThread, "End Program").size();
        SaveScreenshot(dialog, "win32-end-process-dialog-in-front");
        ::PostMessageW(::GetDlgItem(dialog, win32_ui::FNotResponding::kEndNowId), BM_CLICK, 0, 0);
    });
    window_->Command1_Click(0);
    act.join();

    EXPECT_TRUE(openedInFront);
    EXPECT_TRUE(behind);
    EXPECT_TRUE(broughtBack);
    EXPECT_EQ(dialogs, 1u);
    EXPECT_TRUE(helper.HasEnded(3000ms));
}

// Keys typed while the main window waits for the helper to close, before
// the "End Program" dialog opens, are not the dialog's answer: it opens
// unanswered and takes the keys typed once it shows. A Tab typed then is
// handled after every key typed before it: once it has moved the focus to
// "&End Now", the dialog has seen all the earlier keys and is still open.
TEST_F(MainWindowTest, KeysTypedDuringTheWaitLeaveTheDialogUnanswered) {
    const struct {
        const char* keys;
        bool withAlt;
        const char* screenshot;
    } cases[] = {
        {"Alt+E", true, "win32-end-process-dialog-after-typed-keys"},
        {"E", false, nullptr},
    };
    const DWORD uiThread = ::GetCurrentThreadId();
    const HWND main = window_->Handle();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.keys);
        HelperWindow helper(L"ignores");
        ASSERT_NE(helper.Window(), nullptr);
        ::SetForegroundWindow(main);
        ASSERT_NE(ListAndSelect(helper), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == main; }));

        // Without sending the UI thread a message, which it handles only
        // once it pumps again: whether any window but the main one shows.
        const auto onlyMainShown = [&] {
            std::pair<HWND, bool> search{main, false};
            ::EnumThreadWindows(
                uiThread,
                [](HWND window, LPARAM value) -> BOOL {
                    auto& search = *reinterpret_cast<std::pair<HWND, bool>*>(value);
                    if (window != search.first && ::IsWindowVisible(window))
                        search.second = true;
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            return !search.second;
        };
        std::atomic<bool> endingReturned = false;
        std::atomic<bool> acted = false;
        bool typedInTheWait = false;
        bool stayedOpen = false;
        bool takesKeys = false;
        bool helperRan = false;
        const auto act = [&] {
            // The close request comes right before the wait.
            if (AwaitUi(
                    [&] { return WindowText(helper.Window()).ends_with(kAskedToCloseSuffix); })) {
                TypeKey('E', test.withAlt);
                typedInTheWait = onlyMainShown();
            }
            HWND dialog = nullptr;
            (void)AwaitUi([&] {
                dialog = FindEndProgramDialog(uiThread);
                return endingReturned || (dialog != nullptr && Painted(dialog));
            });
            if (dialog == nullptr)
                return;
            const HWND endNow = ::GetDlgItem(dialog, win32_ui::FNotResponding::kEndNowId);
            TypeKey(VK_TAB);
            (void)AwaitUi(
                [&] { return !::IsWindowVisible(dialog) || FocusOf(uiThread) == endNow; });
            stayedOpen = ::IsWindowVisible(dialog) != FALSE;
            takesKeys = FocusOf(uiThread) == endNow;
            helperRan = !helper.HasEnded();
            if (test.screenshot != nullptr)
                SaveScreenshot(dialog, test.screenshot);
            ::PostMessageW(::GetDlgItem(dialog, win32_ui::FNotResponding::kCancelId), BM_CLICK, 0,
                           0);
        };
        std::thread acting([&] {
            act();
            acted = true;
        });
        window_->Command1_Click(0);
        endingReturned = true;
        // The acting thread may still ask this thread's windows for their
        // texts.
        (void)PumpUntil([&] { return acted.load(); });
        acting.join();

        ASSERT_TRUE(typedInTheWait);
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(takesKeys);
        EXPECT_TRUE(helperRan);
        // Answered "Cancel": the helper still runs.
        EXPECT_FALSE(helper.HasEnded());
        EXPECT_EQ(endingUi_.OpenDialogs(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(EndNowOrCancel, EndProcessDialogTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "EndNow" : "Cancel"; });

} // namespace
} // namespace vellmark

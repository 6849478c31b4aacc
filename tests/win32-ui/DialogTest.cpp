// SPDX-License-Identifier: MIT
// The "End Program" dialog on the real system under wine: its texts in
// each prompt mode, the countdown, the keys and the close box.
#include "TestSupport.h"
#include "ui/EndProgramQuestion.h"
#include "ui/win32/DesignedIconHandles.h"
#include "ui/win32/FNotResponding.h"
#include "ui/win32/MCreatePicture.h"
#include "ui/win32/Win32EndingUi.h"

#include <gtest/gtest.h>
#include <memory>

namespace vellmark {
namespace {

using namespace std::chrono_literals;
using win32_ui::FNotResponding;
using namespace win32_ui_test;

// Drives the real FNotResponding dialog: a test makes a Win32EndingUi, takes a dialog from it,
// fills in the setters, calls Show, and then reads the controls, the timer and Cancelled, pumping
// messages where the answer arrives through the queue. The setters come before Show, and each
// dialog is declared after its ui so that it is destroyed first. The helper here takes over the
// pointer that CreateEndProgramDialog returns and casts it down, unchecked at run time, to reach
// Item, Timer1 and Image1. The picture tests at the end use the same handle types to check who
// owns an icon or a bitmap.
std::unique_ptr<FNotResponding> Dialog(win32_ui::Win32EndingUi& ui) {
    return std::unique_ptr<FNotResponding>(
        static_cast<FNotResponding*>(ui.CreateEndProgramDialog().release()));
}

// IsWindowVisible also looks at the parents, so a control counts as visible only while the dialog
// itself is shown. Ask before Unload.
bool Visible(HWND control) {
    return ::IsWindowVisible(control) != FALSE;
}

TEST(Win32Dialog, EachPromptModeShowsItsTexts) {
    // Only prompt 2 counts down. 3 and -1 lie on either side of the values with texts of their own
    // and must show the same as 0; they take no screenshot.
    const struct {
        std::int32_t prompt;
        std::string_view firstLine;
        bool countdown;
        const char* screenshot;
    } modes[] = {
        {0, kNotRespondingText, false, "win32-dialog-mode0"},
        {1, kWaitingForYouText, false, "win32-dialog-mode1"},
        {2, kEndingText, true, "win32-dialog-mode2"},
        {3, kNotRespondingText, false, nullptr},
        {-1, kNotRespondingText, false, nullptr},
    };
    win32_ui::Win32EndingUi ui;
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.prompt);
        auto dialog = Dialog(ui);
        // The blanks around the name must not reach the caption, which is checked below as "End
        // Program - notepad.exe".
        dialog->SetTaskName("  notepad.exe  ");
        dialog->SetPrompt(mode.prompt);
        dialog->Show();
        HWND window = dialog->Handle();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Painted(window); }));
        EXPECT_TRUE(dialog->IsVisible());
        EXPECT_EQ(WindowText(window), "End Program - notepad.exe");
        EXPECT_EQ(WindowText(dialog->Item(FNotResponding::kLabel1Id)), mode.firstLine);
        EXPECT_EQ(WindowText(dialog->Item(FNotResponding::kLabel3Id)), kLoseDataText);
        // The second label and the progress bar take turns: one is hidden exactly when the other
        // shows. The label's text is set even while it is hidden.
        EXPECT_EQ(Visible(dialog->Item(FNotResponding::kLabel2Id)), !mode.countdown);
        EXPECT_EQ(WindowText(dialog->Item(FNotResponding::kLabel2Id)), kReturnText);
        EXPECT_EQ(Visible(dialog->Item(FNotResponding::kProgressBarId)), mode.countdown);
        EXPECT_EQ(dialog->Timer1().Running(), mode.countdown);
        EXPECT_EQ(WindowText(dialog->Item(FNotResponding::kEndNowId)), "&End Now");
        EXPECT_EQ(WindowText(dialog->Item(FNotResponding::kCancelId)), "Cancel");
        EXPECT_EQ(::GetFocus(), dialog->Item(FNotResponding::kCancelId));
        // DM_GETDEFID returns the button's ID in the low word and a flag in the high word, so the
        // whole result would not equal the ID.
        EXPECT_EQ(LOWORD(::SendMessageW(window, DM_GETDEFID, 0, 0)), FNotResponding::kCancelId);

        // A fixed dialog frame with a close box and no other, no icon of
        // its own, and out of the task bar: its owner is a window that is
        // never shown.
        const auto style = ::GetWindowLongPtrW(window, GWL_STYLE);
        const auto exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
        EXPECT_TRUE(style & WS_SYSMENU);
        EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
        EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);
        EXPECT_FALSE(exStyle & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW));
        EXPECT_EQ(::SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
        HWND owner = ::GetWindow(window, GW_OWNER);
        ASSERT_NE(owner, nullptr);
        EXPECT_FALSE(::IsWindowVisible(owner));
        // The designed picture.
        ASSERT_NE(dialog->Image1(), nullptr);
        EXPECT_NE(dialog->Image1()->PictureIcon(), nullptr);

        if (mode.screenshot != nullptr) {
            EXPECT_TRUE(SaveScreenshot(window, mode.screenshot));
        }
        // Unload destroys the window but not the object: Handle and IsVisible can still be asked,
        // and must then say null and false.
        dialog->Unload();
        EXPECT_EQ(dialog->Handle(), nullptr);
        EXPECT_FALSE(dialog->IsVisible());
    }
}

// A name of blanks only counts as no name: the caption gets no " - " with nothing after it.
TEST(Win32Dialog, ABlankTaskNameLeavesTheCaption) {
    win32_ui::Win32EndingUi ui;
    auto dialog = Dialog(ui);
    dialog->SetTaskName("   ");
    dialog->Show();
    EXPECT_EQ(WindowText(dialog->Handle()), "End Program");
}

// The bar has two steps for each second, so 15 seconds give a range of 30. Tick 30 fills it and
// leaves the dialog open; tick 31 gives the answer. The ticks are called by hand, and the test
// itself pumps no messages, so the count does not depend on the clock.
TEST(Win32Dialog, TheFifteenSecondCountdownEndsNowOnTheThirtyFirstTick) {
    win32_ui::Win32EndingUi ui;
    auto dialog = Dialog(ui);
    dialog->SetPrompt(kEndingPrompt);
    dialog->SetWait(15);
    // Starts from the opposite answer: the false read at the end can then only come from the
    // countdown.
    dialog->SetCancelled(true);
    dialog->Show();
    HWND bar = dialog->Item(FNotResponding::kProgressBarId);
    // With FALSE, PBM_GETRANGE returns the upper limit; with TRUE it would return the lower one.
    EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 30);
    for (int tick = 1; tick <= 30; ++tick) {
        dialog->Timer1_Timer();
        ASSERT_TRUE(dialog->IsVisible()) << tick;
        EXPECT_EQ(::SendMessageW(bar, PBM_GETPOS, 0, 0), tick);
    }
    dialog->Timer1_Timer();
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_FALSE(dialog->Cancelled());
    EXPECT_FALSE(dialog->Timer1().Running());
}

// Here the ticks come from the system's timer through the pumped queue. One second gives a range
// of 2 and an answer after about 1.5 s, well within the 5 s limit.
TEST(Win32Dialog, TheRealTimerRunsTheCountdownToItsEnd) {
    win32_ui::Win32EndingUi ui;
    auto dialog = Dialog(ui);
    dialog->SetPrompt(kEndingPrompt);
    dialog->SetWait(1);
    dialog->SetCancelled(true);
    dialog->Show();
    // Three ticks of 500 ms: two fill the bar, the third answers.
    EXPECT_TRUE(PumpUntil([&] { return !dialog->IsVisible(); }, 5s));
    EXPECT_FALSE(dialog->Cancelled());
}

TEST(Win32Dialog, KeysButtonsAndTheCloseBoxAnswer) {
    // Every act hides the dialog, but only the close box and WM_CLOSE also destroy its window;
    // after a key or a button the handle stays valid.
    enum class Act { Esc, EnterOnCancel, EnterOnEndNow, ClickEndNow, ClickCancel, CloseBox, AltF4 };
    const struct {
        Act act;
        bool cancelled;
        bool destroyed;
    } cases[] = {
        {Act::Esc, true, false},
        {Act::EnterOnCancel, true, false},
        {Act::EnterOnEndNow, false, false},
        {Act::ClickEndNow, false, false},
        {Act::ClickCancel, true, false},
        {Act::CloseBox, true, true},
        {Act::AltF4, true, true},
    };
    win32_ui::Win32EndingUi ui;
    for (const auto& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.act));
        auto dialog = Dialog(ui);
        // The opposite of the answer expected, so that the answer shows.
        dialog->SetCancelled(!test.cancelled);
        dialog->Show();
        HWND window = dialog->Handle();
        ASSERT_TRUE(PumpUntil([&] { return Painted(window); }));
        HWND cancel = dialog->Item(FNotResponding::kCancelId);
        HWND endNow = dialog->Item(FNotResponding::kEndNowId);
        // The keys are posted, not sent, so that they pass through the message loop, where a
        // dialog's Tab, Enter and Esc are handled. In the key-up's 0xC0000001 the two top bits say
        // that the key was down and is now released, and the low 1 is the repeat count.
        const auto key = [](HWND target, WPARAM code) {
            ::PostMessageW(target, WM_KEYDOWN, code, 1);
            ::PostMessageW(target, WM_KEYUP, code, 0xC0000001);
        };
        switch (test.act) {
        case Act::Esc:
            key(cancel, VK_ESCAPE);
            break;
        case Act::EnterOnCancel:
            key(cancel, VK_RETURN);
            break;
        case Act::EnterOnEndNow:
            // Tab moves the focus from "Cancel" to "&End Now".
            key(cancel, VK_TAB);
            // Enter must wait until the focus has moved, since it is posted to "&End Now" as the
            // focused button.
            ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == endNow; }));
            key(endNow, VK_RETURN);
            break;
        case Act::ClickEndNow:
            ::PostMessageW(endNow, BM_CLICK, 0, 0);
            break;
        case Act::ClickCancel:
            ::PostMessageW(cancel, BM_CLICK, 0, 0);
            break;
        case Act::CloseBox:
            ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        // No keys are pressed here: WM_CLOSE is posted directly, while the close box case above
        // starts one step earlier, with the system command.
        case Act::AltF4:
            ::PostMessageW(window, WM_CLOSE, 0, 0);
            break;
        }
        EXPECT_TRUE(PumpUntil([&] { return !dialog->IsVisible(); }));
        EXPECT_EQ(dialog->Cancelled(), test.cancelled);
        EXPECT_EQ(dialog->Handle() == nullptr, test.destroyed);
        // Asks the system about the handle saved before the answer, so a dialog that merely forgot
        // its handle would not pass as destroyed.
        EXPECT_EQ(::IsWindow(window) == FALSE, test.destroyed);
    }
}

// What waits in the queue when the dialog opens was given before anyone
// could see it: Show drops the keyboard and mouse input, client and
// non-client, and keeps every other message, a WM_QUIT too.
TEST(Win32Dialog, ShowDropsTheInputQueuedBeforeItAndKeepsTheRest) {
    const struct {
        UINT message;
        bool kept;
    } queued[] = {
        {WM_KEYDOWN, false},       {WM_KEYUP, false},     {WM_CHAR, false},
        {WM_SYSKEYDOWN, false},    {WM_SYSCHAR, false},   {WM_MOUSEMOVE, false},
        {WM_LBUTTONDOWN, false},   {WM_LBUTTONUP, false}, {WM_MOUSEWHEEL, false},
        {WM_NCLBUTTONDOWN, false}, {WM_NULL, true},       {WM_COMMAND, true},
        {WM_USER, true},           {WM_APP, true},
    };
    // A message-only window of this thread: what is posted to it waits in the same queue that Show
    // clears, though it does not belong to the dialog.
    const win32_ui::UniqueWindow target(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0,
                                                          HWND_MESSAGE, nullptr, nullptr, nullptr));
    ASSERT_NE(target, nullptr);
    for (const auto& entry : queued)
        ASSERT_TRUE(::PostMessageW(target.get(), entry.message, 'E', 0));
    ::PostQuitMessage(7);

    win32_ui::Win32EndingUi ui;
    auto dialog = Dialog(ui);
    dialog->Show();
    MSG message{};
    // WM_QUIT is taken out first because PeekMessage retrieves it whatever message range is asked
    // for; left in the queue, it could make a dropped message look kept.
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
    for (const auto& entry : queued) {
        // The lowest and highest message are the same, so each look finds this one message or
        // nothing.
        EXPECT_EQ(::PeekMessageW(&message, target.get(), entry.message, entry.message, PM_REMOVE) !=
                      FALSE,
                  entry.kept)
            << std::hex << entry.message;
    }
}

TEST(Win32Dialog, AnIconHandleReplacesTheDesignedPictureAndStaysItsOwners) {
    win32_ui::Win32EndingUi ui;
    // Declared outside the block so that the icon outlives the dialog that borrows it; the check
    // after the block depends on that.
    const win32_ui::UniqueIcon icon = win32_ui::ComputerIconHandle(16);
    {
        auto dialog = Dialog(ui);
        dialog->SethIcon(IconHandle{reinterpret_cast<std::uintptr_t>(icon.get())});
        dialog->Show();
        EXPECT_EQ(dialog->Image1()->PictureIcon(), icon.get());
        EXPECT_TRUE(SaveScreenshot(dialog->Handle(), "win32-dialog-icon"));
    }
    ICONINFO info{};
    // GetIconInfo fails on a destroyed icon, so success shows that the dialog left it alone. It
    // also makes two new bitmaps, which the caller must delete.
    ASSERT_TRUE(::GetIconInfo(icon.get(), &info));
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
}

TEST(Win32Dialog, TheEndOfTheProgramAnswersOpenQuestionsCancel) {
    win32_ui::Win32EndingUi ui;
    auto dialog = Dialog(ui);
    dialog->Show();
    ::PostQuitMessage(3);
    // PumpEvents meets the WM_QUIT, closes the open dialog as cancelled and notes the request; the
    // exit code 3 must still be there for the next reader of the queue.
    ui.PumpEvents();
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_TRUE(dialog->Cancelled());
    EXPECT_TRUE(ui.QuitRequested());
    // The request stays for the program's own loop.
    MSG message{};
    ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
}

} // namespace
} // namespace vellmark

namespace vellmark {
namespace {

TEST(Win32Picture, AnIconPictureNeverOwnsItsIcon) {
    const win32_ui::UniqueIcon icon = win32_ui::ComputerIconHandle(32);
    {
        MCreatePicture::Picture picture = MCreatePicture::PictureFromIcon(
            IconHandle{reinterpret_cast<std::uintptr_t>(icon.get())}, MCreatePicture::kPictureIcon,
            0, 0);
        ASSERT_NE(picture, nullptr);
        IPicture* asPicture = nullptr;
        // QueryInterface adds a reference. Without the Release at the end of the block the picture
        // would live on, and the check of the icon after it would prove nothing.
        ASSERT_EQ(picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&asPicture)),
                  S_OK);
        SHORT type = 0;
        OLE_HANDLE handle = 0;
        EXPECT_EQ(asPicture->get_Type(&type), S_OK);
        EXPECT_EQ(type, PICTYPE_ICON);
        EXPECT_EQ(asPicture->get_Handle(&handle), S_OK);
        // OLE_HANDLE has 32 bits, so it is widened to pointer size before the cast to HICON.
        EXPECT_EQ(reinterpret_cast<HICON>(static_cast<std::uintptr_t>(handle)), icon.get());
        asPicture->Release();
    }
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon.get(), &info)) << "the picture destroyed the icon";
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
}

// The opposite of the icon's case: the picture deletes the bitmap when its last reference goes, so
// the test must not delete it too.
TEST(Win32Picture, ABitmapPictureTakesItsBitmapOver) {
    HBITMAP bitmap = ::CreateBitmap(8, 8, 1, 32, nullptr);
    ASSERT_NE(bitmap, nullptr);
    {
        MCreatePicture::Picture picture =
            MCreatePicture::PictureFromBitmap(reinterpret_cast<std::uintptr_t>(bitmap), 0);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(::GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
    }
    // GetObjectType returns 0 for a handle that no longer names an object.
    EXPECT_EQ(::GetObjectType(bitmap), 0u) << "the bitmap outlived its picture";
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// The main window's twips layout, the "End Program" question and its
// countdown, and the designed icons, without any toolkit.
#include "FakeForms.h"
#include "ui/DesignedIcons.h"
#include "ui/EndProgramQuestion.h"
#include "ui/MainWindowLayout.h"

#include <gtest/gtest.h>

namespace vellmark {
namespace {

// The main window's controls as plain rectangles, placed as designed in a
// client area of 6735 x 6270 twips.
using testing::FakeMainForm;

// Exercises three pieces of logic that need no toolkit and share no state. The layout tests run
// LayOutMainWindow on an in-memory form and compare rectangles, where each step depends on the one
// before: the strip follows the client area, the frame the strip's inside, the list and button the
// frame. The question tests set inputs, call Load and then Tick until it returns true, which marks
// the countdown's answer. The icon tests check the drawn rows and the colours made from them.
TEST(MainWindowLayout, FillsTheWindowWithTheButtonBottomRight) {
    FakeMainForm window;
    LayOutMainWindow(window);
    // The client area less 120 on each side: 6735 - 240 and 6270 - 240.
    EXPECT_EQ(window.tabStrip, (TwipsRect{120, 120, 6495, 6030}));
    // The frame fills the tab strip's client area exactly.
    EXPECT_EQ(window.frame, (TwipsRect{150, 450, 6435, 5670}));
    // The height leaves room for three margins and the button: 5670 - 360 - 375 = 4935. The list
    // then ends at 5055, a margin above the button's top at 5175.
    EXPECT_EQ(window.list, (TwipsRect{120, 120, 6195, 5670 - 360 - 375}));
    EXPECT_EQ(window.button, (TwipsRect{6435 - 1515 - 120, 5670 - 120 - 375, 1515, 375}));
    // Laid out again, nothing moves: the margin stays 120.
    const FakeMainForm before = window;
    // The list's own left edge serves as the margin, so a layout that shifted it would drift
    // further with every resize.
    LayOutMainWindow(window);
    EXPECT_EQ(window.list, before.list);
    EXPECT_EQ(window.button, before.button);
}

// Sizes too small for the margins skip the moves that would get a negative
// width or height; the others still run.
TEST(MainWindowLayout, TinyAndMinimisedWindowsSkipOnlyTheImpossibleMoves) {
    struct Case {
        double width, height;
        bool tabMoves, frameMoves, listMoves;
    };
    // The strip loses 240 each way, its inside another 60 x 360, and the list 240 x 735 from that.
    // So 2000 x 1100 gives a strip of 1760 x 860, a frame of 1700 x 500 and a list height of -235,
    // which is skipped. 6735 x 1300 misses by 35, while 600 x 1500 still leaves a list of 60 x
    // 165.
    const Case cases[] = {
        {0, 0, false, false, false},     // minimised: nothing changes
        {240, 240, true, false, false},  // a tab strip of size 0 has no client area
        {1000, 500, true, false, false}, // too low for the tabs
        {2000, 1100, true, true, false}, // the frame fits, the list does not
        {6735, 1300, true, true, false}, {600, 1500, true, true, true},
        {2000, 2000, true, true, true},
    };
    for (const auto& c : cases) {
        FakeMainForm window;
        // Laid out once at the designed size first, so that any difference found later comes from
        // the resize alone.
        LayOutMainWindow(window);
        const FakeMainForm before = window;
        window.width = c.width;
        window.height = c.height;
        LayOutMainWindow(window);
        EXPECT_EQ(window.tabStrip != before.tabStrip, c.tabMoves) << c.width << "x" << c.height;
        EXPECT_EQ(window.frame != before.frame, c.frameMoves) << c.width << "x" << c.height;
        EXPECT_EQ(window.list != before.list, c.listMoves) << c.width << "x" << c.height;
        // The button always goes to the frame's bottom-right corner.
        EXPECT_EQ(window.button.left, window.frame.width - 1515 - 120);
        // The button's move sets no size, so it is not skipped. At 600 x 1500 the frame is 300
        // wide and the button's left becomes 300 - 1515 - 120 = -1335.
        EXPECT_EQ(window.button.top, window.frame.height - 120 - 375);
        EXPECT_EQ(window.button.width, 1515);
    }
}

TEST(MainWindowLayout, MarginAndButtonWidthAreRounded) {
    FakeMainForm window;
    window.list.left = 119.6;
    // 1514.5 lies midway and goes to the even 1514; rounding halves up would give 1515 and put the
    // button one twip further left.
    window.button.width = 1514.5; // half to even
    LayOutMainWindow(window);
    EXPECT_EQ(window.list.left, 120);
    EXPECT_EQ(window.button.left, window.frame.width - 1514 - 120);
}

TEST(EndProgramQuestion, StartsWithTheDesignedInputs) {
    const EndProgramQuestion question;
    EXPECT_EQ(question.Wait(), 10);
    EXPECT_EQ(question.Prompt(), 0);
    EXPECT_FALSE(question.Cancelled());
    EXPECT_EQ(question.Caption(), "End Program");
}

TEST(EndProgramQuestion, CaptionTakesTheTrimmedTaskName) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "End Program"},
        {"    ", "End Program"},
        {"  Notepad  ", "End Program - Notepad"},
        {"My App", "End Program - My App"},
    };
    for (const auto& [name, caption] : cases) {
        EndProgramQuestion question;
        // The caption follows from the name alone; no Load is needed. A name of spaces only counts
        // as none.
        question.SetTaskName(name);
        EXPECT_EQ(question.Caption(), caption) << '"' << name << '"';
    }
}

TEST(EndProgramQuestion, FirstLineAndCountdownByPrompt) {
    const std::tuple<std::int32_t, std::string_view, bool> cases[] = {
        {0, kNotRespondingText, false}, {1, kWaitingForYouText, false},  {2, kEndingText, true},
        {3, kNotRespondingText, false}, {-1, kNotRespondingText, false},
    };
    for (const auto& [prompt, line, countdown] : cases) {
        EndProgramQuestion question;
        question.SetPrompt(prompt);
        question.Load();
        EXPECT_EQ(question.FirstLine(), line) << prompt;
        EXPECT_EQ(question.CountdownRunning(), countdown) << prompt;
        // Without a countdown a tick must never report an answer. With one, the first of the
        // default 20 ticks returns false as well.
        EXPECT_FALSE(question.Tick() && !countdown) << prompt;
    }
}

TEST(EndProgramQuestion, FifteenSecondCountdownAnswersEndNowOnTheThirtyFirstTick) {
    EndProgramQuestion question;
    question.SetPrompt(kEndingPrompt);
    question.SetWait(15);
    // Set to true beforehand so that the change to false can only come from the last tick.
    question.SetCancelled(true);
    question.Load();
    EXPECT_EQ(question.BarMaximum(), 30);
    for (int tick = 1; tick <= 30; ++tick) {
        ASSERT_FALSE(question.Tick()) << tick;
        EXPECT_EQ(question.BarValue(), tick);
    }
    // Thirty ticks have filled the bar, yet the earlier answer stands until the next one.
    EXPECT_TRUE(question.Cancelled()) << "a full bar does not answer yet";
    EXPECT_TRUE(question.Tick());
    EXPECT_FALSE(question.Cancelled());
    EXPECT_FALSE(question.CountdownRunning());
    EXPECT_FALSE(question.Tick()) << "the stopped countdown does not tick";
}

TEST(EndProgramQuestion, WaitsThatLeaveNoTicksAnswerAtTheFirstTick) {
    // The smallest value is written as a subtraction because 2147483648 does not fit in an int, so
    // negating it would not give an int.
    for (const std::int32_t wait : {0, -5, -2147483647 - 1}) {
        EndProgramQuestion question;
        question.SetPrompt(kEndingPrompt);
        question.SetWait(wait);
        question.Load();
        // Negative waits are held at 0 rather than giving a negative maximum.
        EXPECT_EQ(question.BarMaximum(), 0) << wait;
        EXPECT_TRUE(question.Tick()) << wait;
    }
    EndProgramQuestion huge;
    huge.SetWait(2147483647);
    // Twice this wait would not fit in 32 bits, so the maximum stops at the largest value instead
    // of wrapping round.
    EXPECT_EQ(huge.BarMaximum(), 2147483647);
}

TEST(EndProgramQuestion, ButtonsAndCloseBoxAnswer) {
    EndProgramQuestion question;
    // The buttons and the close box set the answer even without a Load, and the latest one wins.
    question.Click(1);
    EXPECT_TRUE(question.Cancelled());
    question.Click(0);
    EXPECT_FALSE(question.Cancelled());
    question.ClosedByUser();
    EXPECT_TRUE(question.Cancelled());
}

TEST(DesignedIcons, AreSquareRowsOfPaletteIndexes) {
    for (const int size : {16, 32}) {
        const auto rows = ComputerIcon(size);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(size));
        for (const auto row : rows) {
            ASSERT_EQ(row.size(), static_cast<std::size_t>(size));
            EXPECT_EQ(row.find_first_not_of(".0123456789ABCDEF"), std::string_view::npos) << row;
        }
        const auto pixels = IconPixels(rows);
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>(size * size));
        // A black screen with a bright-green trace on it, grey casings.
        int lime = 0, black = 0, silver = 0;
        for (const auto pixel : pixels) {
            // Each comparison adds 1 when it holds, so these are pixel counts.
            lime += pixel == 0xFF00FF00u;
            black += pixel == 0xFF000000u;
            silver += pixel == 0xFFC0C0C0u;
        }
        // The bounds grow with the design: at 16 there must be more than 8 lime, 32 black and 16
        // silver pixels.
        EXPECT_GT(lime, size / 2) << size;
        EXPECT_GT(black, size * 2) << size;
        EXPECT_GT(silver, size) << size;
        EXPECT_EQ(pixels.front(), 0u) << "the corner is transparent";
    }
    // Palette colours carry no alpha; the pixels above have 0xFF in the top byte where they are
    // opaque.
    EXPECT_EQ(StandardColour(10), 0x00FF00u);
    // One past the last palette index, 15, gives 0 instead of reading beyond the table.
    EXPECT_EQ(StandardColour(16), 0u);
}

} // namespace
} // namespace vellmark

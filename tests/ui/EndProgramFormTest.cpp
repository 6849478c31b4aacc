// SPDX-License-Identifier: MIT
// The "End Program" dialog's handlers with its window and timer in memory:
// what the load shows in each mode, the countdown, the buttons, closing.
#include "ui/EndProgramForm.h"

#include "FakeForms.h"

#include <gtest/gtest.h>

namespace vellmark {
namespace {

// Drives EndProgramForm by calling its handlers directly, then reads what they left in the fake
// window and timer. Each test sets up the question first, since Form_Load turns it into texts and
// a countdown, and then plays the ticks, clicks or closing itself, so no real time has to pass.
// The answer is read from Question().Cancelled(), where false means the program is to be ended.
// Tests that go through a table build a new window, timer and dialog for each row, so nothing
// carries over.
class EndProgramFormTest : public ::testing::Test {
protected:
    testing::FakeDialogWindow window;
    testing::FakeTimer timer;
    // Declared last because it is built from window and timer and must be destroyed before them.
    EndProgramForm form{window, timer};
};

TEST_F(EndProgramFormTest, LoadShowsTheModesTextsAndStartsOnlyTheCountdownMode) {
    // The prompt, whether the program was not asked to close, whether the
    // desktop's extension for asking is off, the first line, the second
    // line where it is not the designed one, the countdown.
    using Case =
        std::tuple<std::int32_t, bool, bool, std::string_view, std::optional<std::string>, bool>;
    // Prompts 3 and -1 are expected to read like 0. The flags change the texts only for prompt 0,
    // and extensionMissing only together with notAsked.
    const Case cases[] = {
        {0, false, false, kNotRespondingText, std::nullopt, false},
        {1, false, false, kWaitingForYouText, std::nullopt, false},
        {2, false, false, kEndingText, std::nullopt, true},
        {3, false, false, kNotRespondingText, std::nullopt, false},
        {-1, false, false, kNotRespondingText, std::nullopt, false},
        {0, true, false, kNotAskedText, std::string(kSaveFirstText), false},
        {1, true, false, kWaitingForYouText, std::nullopt, false},
        {2, true, false, kEndingText, std::nullopt, true},
        {0, true, true, kNotAskedText, std::string(kSaveFirstOrEnableText), false},
        {0, false, true, kNotRespondingText, std::nullopt, false},
        {1, true, true, kWaitingForYouText, std::nullopt, false},
    };
    for (const auto& [prompt, notAsked, extensionMissing, line, secondLine, countdown] : cases) {
        testing::FakeDialogWindow shown;
        testing::FakeTimer ticks;
        EndProgramForm dialog(shown, ticks);
        dialog.Question().SetPrompt(prompt);
        dialog.Question().SetNotAskedToClose(notAsked);
        dialog.Question().SetCloseExtensionMissing(extensionMissing);
        dialog.Question().SetTaskName("  Editor ");
        dialog.Form_Load();
        EXPECT_EQ(shown.caption, "End Program - Editor") << prompt;
        EXPECT_EQ(shown.label1, line) << prompt;
        EXPECT_EQ(shown.label2, secondLine) << prompt;
        EXPECT_EQ(shown.label2Top, 810.0) << prompt;
        EXPECT_TRUE(shown.formIconCleared) << prompt;
        EXPECT_TRUE(shown.pictures.empty()) << "no icon keeps the designed picture";
        // No row sets a wait, so 20 steps of 500 milliseconds are the default countdown, ten
        // seconds.
        EXPECT_EQ(shown.barMaximum, countdown ? std::optional<std::int32_t>(20) : std::nullopt)
            << prompt;
        EXPECT_EQ(ticks.enabled, countdown) << prompt;
        EXPECT_EQ(ticks.interval, countdown ? 500 : 0) << prompt;
        EXPECT_FALSE(shown.hidden) << prompt;
    }
}

TEST_F(EndProgramFormTest, LoadRunsOnceAndShowsAGivenIcon) {
    form.Question().SethIcon(IconHandle{0x1234});
    form.Form_Load();
    // The second load must change nothing: running again, it would move the label past 810 and add
    // the icon to pictures twice.
    form.Form_Load();
    EXPECT_EQ(window.label2Top, 810.0) << "moved down once";
    EXPECT_EQ(window.pictures, std::vector<IconHandle>{IconHandle{0x1234}});
    EXPECT_EQ(window.caption, "End Program");
}

TEST_F(EndProgramFormTest, TheCountdownOfFifteenSecondsAnswersEndNowOnTheThirtyFirstTick) {
    form.Question().SetPrompt(kEndingPrompt);
    form.Question().SetWait(15);
    form.Form_Load();
    // Fifteen seconds at two ticks a second make 30 steps. The thirtieth only fills the bar; the
    // tick after it answers.
    ASSERT_EQ(window.barMaximum, 30);
    for (int tick = 1; tick <= 30; ++tick) {
        form.Timer1_Timer();
        ASSERT_FALSE(window.hidden) << tick;
        EXPECT_EQ(window.barValue, tick);
    }
    form.SetCancelled(true); // as a caller would; the countdown goes on
    // Cleared so that only the coming tick can account for a hidden window. In the same way
    // Cancelled, just set to true, has to be turned false by that tick.
    window.hidden = false;
    form.Timer1_Timer();
    EXPECT_TRUE(window.hidden);
    EXPECT_FALSE(timer.enabled);
    EXPECT_FALSE(form.Question().Cancelled());
}

TEST_F(EndProgramFormTest, ButtonsAnswerAndHide) {
    for (const auto& [index, cancelled] : {std::pair{0, false}, std::pair{1, true}}) {
        testing::FakeDialogWindow shown;
        testing::FakeTimer ticks;
        EndProgramForm dialog(shown, ticks);
        dialog.Question().SetPrompt(kEndingPrompt);
        // Starting from the opposite answer shows that the click set it, and not a value left from
        // before.
        dialog.Question().SetCancelled(!cancelled);
        dialog.Form_Load();
        dialog.Timer1_Timer();
        dialog.Command1_Click(index);
        EXPECT_EQ(dialog.Question().Cancelled(), cancelled) << index;
        EXPECT_TRUE(shown.hidden) << index;
    }
}

// The close box answers "Cancel"; the caller's unload and the system's
// leave the answer; after the unload no tick counts.
TEST_F(EndProgramFormTest, ClosingAnswersCancelOnlyWhenTheUserCloses) {
    const std::pair<int, bool> cases[] = {
        {kUnloadByUser, true}, {kUnloadByCode, false}, {kUnloadBySystem, false}};
    for (const auto& [mode, cancelled] : cases) {
        testing::FakeDialogWindow shown;
        testing::FakeTimer ticks;
        EndProgramForm dialog(shown, ticks);
        dialog.Question().SetPrompt(kEndingPrompt);
        dialog.Question().SetWait(0);
        dialog.Form_Load();
        // An unload raises the query, which is told who closes, before the unload itself.
        dialog.Form_QueryUnload(mode);
        dialog.Form_Unload();
        EXPECT_EQ(dialog.Question().Cancelled(), cancelled) << mode;
        EXPECT_FALSE(ticks.enabled) << mode;
        // A countdown that runs out answers false, so in the kUnloadByUser row a tick that still
        // counted could undo the cancel.
        dialog.Timer1_Timer();
        EXPECT_EQ(dialog.Question().Cancelled(), cancelled) << "a late tick answers nothing";
    }
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// The "End Program" dialog without its widgets: its inputs, the texts it
// shows for each prompt mode, the answer, and the mode-2 countdown.
#pragma once

#include "ending/EndingUi.h"
#include "platform/Handles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellmark {

inline constexpr std::string_view kEndProgramCaption = "End Program";
inline constexpr std::string_view kNotRespondingText = "This program is not responding.";
inline constexpr std::string_view kWaitingForYouText =
    "The system cannot end this program because it is waiting for a response from you.";
inline constexpr std::string_view kEndingText = "Ending Program...Please wait.";
// Windows names itself; elsewhere the user goes back to the desktop.
#ifdef _WIN32
inline constexpr std::string_view kReturnText =
    "To return to Windows and check the status of the program, click Cancel.";
#else
inline constexpr std::string_view kReturnText =
    "To return to the desktop and check the status of the program, click Cancel.";
#endif
inline constexpr std::string_view kLoseDataText =
    "If you choose to end the program immediately, you will lose any unsaved data. To end the "
    "program now, click End Now.";
// The first two lines for a program that could not be asked to close.
inline constexpr std::string_view kNotAskedText =
    "This program could not be asked to close on this desktop.";
inline constexpr std::string_view kSaveFirstText =
    "To keep its unsaved work, save it and close the program yourself, or click Cancel.";
// The same on GNOME without the program's extension, with how to turn it on.
inline constexpr std::string_view kSaveFirstOrEnableText =
    "To keep its unsaved work, save it and close the program yourself, or click Cancel. "
    "To have programs asked on GNOME, run \"gnome-extensions enable vellmark-procmgr@vellmark\", "
    "then log in again.";
inline constexpr std::string_view kEndNowCaption = "&End Now";
inline constexpr std::string_view kCancelCaption = "Cancel";

inline constexpr int kCountdownTickMs = 500;

class EndProgramQuestion {
public:
    // --- inputs, read when the dialog loads ---
    void SetTaskName(std::string_view name);
    const std::string& TaskName() const { return taskName_; }
    void SethIcon(IconHandle icon) { hIcon_ = icon; }
    IconHandle hIcon() const { return hIcon_; }
    void SetPrompt(std::int32_t prompt) { prompt_ = prompt; }
    std::int32_t Prompt() const { return prompt_; }
    void SetWait(std::int32_t seconds) { wait_ = seconds; }
    std::int32_t Wait() const { return wait_; }
    // The program was not asked to close: the first two lines say so.
    void SetNotAskedToClose(bool notAsked) { notAsked_ = notAsked; }
    bool NotAskedToClose() const { return notAsked_; }
    // It could have been asked with the desktop's extension for this
    // program turned on: the second line tells how.
    void SetCloseExtensionMissing(bool missing) { extensionMissing_ = missing; }

    // --- what the loaded dialog shows ---
    std::string Caption() const;
    std::string_view FirstLine() const;
    std::string_view SecondLine() const;
    // In the countdown mode the progress bar takes the second line's place.
    bool HasCountdown() const { return prompt_ == kEndingPrompt; }
    // The bar's maximum: two ticks a second; a wait below one second
    // leaves no ticks to count, so the first tick answers.
    std::int32_t BarMaximum() const;
    std::int32_t BarValue() const { return barValue_; }
    bool CountdownRunning() const { return countdownRunning_; }

    // --- events ---
    // Loading starts the countdown in mode 2.
    void Load();
    // One countdown tick: the bar moves on by one; the tick after the bar
    // is full stops the countdown and answers "end now". True when this
    // tick answered (the dialog then hides).
    bool Tick();
    // Button 0 is "&End Now", button 1 "Cancel".
    void Click(int index) { cancelled_ = index == 1; }
    // The user closed the dialog from its title bar.
    void ClosedByUser() { cancelled_ = true; }
    // The window went: no more ticks.
    void Unloaded() { countdownRunning_ = false; }

    bool Cancelled() const { return cancelled_; }
    void SetCancelled(bool cancelled) { cancelled_ = cancelled; }

private:
    std::string taskName_;
    IconHandle hIcon_{};
    bool cancelled_ = false;
    std::int32_t prompt_ = kNotRespondingPrompt;
    std::int32_t wait_ = 10;
    bool notAsked_ = false;
    bool extensionMissing_ = false;
    std::int32_t barValue_ = 0;
    bool countdownRunning_ = false;
};

} // namespace vellmark

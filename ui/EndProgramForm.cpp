// SPDX-License-Identifier: MIT
#include "ui/EndProgramForm.h"

#include "ui/EndProgramDesign.h"

namespace vellmark {

// Carries the dialog's events to its question and the results back to the window and timer.
// Form_Load fills the window and starts the timer only if the question has a countdown; each tick
// then updates the bar until the question is answered. The window and timer are held by reference
// and must outlive the form.
EndProgramForm::EndProgramForm(EndProgramWindow& window, FormTimer& timer1)
    : window_(window), timer1_(timer1), label2Top_(EndProgramDesign::kLabel2.top) {}

void EndProgramForm::SetCancelled(bool cancelled) {
    question_.SetCancelled(cancelled);
    window_.Hide();
}

void EndProgramForm::Form_Load() {
    if (loaded_)
        return;
    loaded_ = true;
    window_.SetCaption(question_.Caption());
    if (question_.hIcon())
        window_.ShowIconPicture(question_.hIcon());
    window_.ClearFormIcon();
    // Moves the line from 780 to 810 twips; the loaded_ check keeps a repeated call from adding
    // the shift again.
    label2Top_ += EndProgramDesign::kLabel2LoadShift;
    window_.SetLabel2Top(label2Top_);

    window_.SetLabel1(question_.FirstLine());
    // The designed second line stays unless the question has its own.
    if (question_.SecondLine() != kReturnText)
        window_.SetLabel2(question_.SecondLine());
    question_.Load();
    if (question_.HasCountdown()) {
        window_.ShowCountdownBar(question_.BarMaximum());
        timer1_.SetInterval(kCountdownTickMs);
        timer1_.SetEnabled(true);
    }
}

void EndProgramForm::Command1_Click(int index) {
    question_.Click(index);
    window_.Hide();
}

void EndProgramForm::Timer1_Timer() {
    const bool answered = question_.Tick();
    window_.SetBarValue(question_.BarValue());
    if (answered) {
        timer1_.SetEnabled(false);
        window_.Hide();
    }
}

void EndProgramForm::Form_QueryUnload(int unloadMode) {
    // Only a close by the user is reported to the question.
    if (unloadMode == kUnloadByUser)
        question_.ClosedByUser();
}

void EndProgramForm::Form_Unload() {
    timer1_.SetEnabled(false);
    question_.Unloaded();
}

} // namespace vellmark

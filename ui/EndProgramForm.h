// SPDX-License-Identifier: MIT
// The "End Program" dialog's handlers without a toolkit: load, the two
// buttons, the countdown tick, closing and unloading. A toolkit's dialog
// owns one, gives it its window and timer through the interfaces below,
// and forwards its events; the answer lives in the question.
#pragma once

#include "platform/Handles.h"
#include "ui/EndProgramQuestion.h"
#include "ui/FormControls.h"

#include <cstdint>
#include <string_view>

namespace vellmark {

// What the handlers need of the dialog's window and its controls.
class EndProgramWindow {
public:
    virtual ~EndProgramWindow() = default;
    virtual void SetCaption(std::string_view caption) = 0;
    // Image1 shows the picture of an icon handle, or no picture at all
    // when none can be made of it. The handle stays its owner's.
    virtual void ShowIconPicture(IconHandle icon) = 0;
    // The dialog has no icon of its own.
    virtual void ClearFormIcon() = 0;
    // Moves Label2 to a top edge in twips; its left edge stays.
    virtual void SetLabel2Top(double twips) = 0;
    virtual void SetLabel1(std::string_view text) = 0;
    virtual void SetLabel2(std::string_view text) = 0;
    // Hides Label2 and shows the progress bar in its place, running from 0
    // to maximum, at 0.
    virtual void ShowCountdownBar(std::int32_t maximum) = 0;
    virtual void SetBarValue(std::int32_t value) = 0;
    virtual void Hide() = 0;
};

// How a dialog's window is being closed.
inline constexpr int kUnloadByUser = 0;   // close box, system menu, Alt+F4
inline constexpr int kUnloadByCode = 1;   // the caller's Unload
inline constexpr int kUnloadBySystem = 2; // the system shutting down

class EndProgramForm {
public:
    EndProgramForm(EndProgramWindow& window, FormTimer& timer1);

    // The inputs, set before the dialog loads, and the answer.
    EndProgramQuestion& Question() { return question_; }
    const EndProgramQuestion& Question() const { return question_; }
    // Stores the answer, then hides the dialog.
    void SetCancelled(bool cancelled);

    // --- event handlers ---
    // Runs once, when the dialog is first shown.
    void Form_Load();
    bool Loaded() const { return loaded_; }
    // index 0 is "&End Now", 1 "Cancel" (also Esc, and Enter unless "&End
    // Now" has the focus).
    void Command1_Click(int index);
    // One countdown tick, every 500 ms in mode 2.
    void Timer1_Timer();
    // The window is about to be destroyed; unloadMode is one of the
    // kUnloadBy values. The unload always goes ahead.
    void Form_QueryUnload(int unloadMode);
    // The window is gone: the countdown stops for good.
    void Form_Unload();

    // Label2's top edge in twips as the dialog now has it.
    double Label2Top() const { return label2Top_; }

private:
    EndProgramWindow& window_;
    FormTimer& timer1_;
    EndProgramQuestion question_;
    double label2Top_;
    bool loaded_ = false;
};

} // namespace vellmark

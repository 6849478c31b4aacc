// SPDX-License-Identifier: MIT
// What the ending routines need of the user interface: the "End Program"
// dialog, one object per question, and a pump for pending events. The
// windows implement it; tests script it.
#pragma once

#include "platform/Handles.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace vellmark {

// The dialog's prompt modes: what its first line says.
inline constexpr std::int32_t kNotRespondingPrompt = 0;
inline constexpr std::int32_t kWaitingForYouPrompt = 1;
inline constexpr std::int32_t kEndingPrompt = 2;

class EndProgramDialog {
public:
    virtual ~EndProgramDialog() = default;

    // Inputs, read when the dialog loads: set them before Show.
    virtual void SetTaskName(std::string_view name) = 0;
    virtual void SethIcon(IconHandle icon) = 0;
    virtual void SetPrompt(std::int32_t prompt) = 0;
    virtual void SetWait(std::int32_t seconds) = 0;
    // The program could not be asked to close without ending it: the
    // dialog says so, and that ending it now loses its unsaved data.
    virtual void SetNotAskedToClose(bool notAsked) = 0;
    // It could have been asked had the desktop's extension for this program
    // been turned on: the dialog tells how.
    virtual void SetCloseExtensionMissing(bool /*missing*/) {}

    // The answer: true means do not end the program now. Writing it hides
    // the dialog.
    virtual bool Cancelled() const = 0;
    virtual void SetCancelled(bool cancelled) = 0;

    // Shows the dialog modelessly, without an owner.
    virtual void Show() = 0;
    // Whether the dialog's window is shown; a destroyed window is not.
    virtual bool IsVisible() const = 0;
    // Brings the shown dialog to the front as the active window, with the
    // keyboard focus on "Cancel". A dialog that shows nothing does nothing.
    virtual void BringToFront() {}
    // Destroys the window; the answer survives.
    virtual void Unload() = 0;
};

class EndingUi {
public:
    virtual ~EndingUi() = default;
    virtual std::unique_ptr<EndProgramDialog> CreateEndProgramDialog() = 0;
    virtual void PumpEvents() = 0;
};

// The user interface that endings use: the one a scope installed, or none.
// Without one, a question is answered "Cancel" at once: nothing is ever
// ended by force without the user's word.
EndingUi* CurrentEndingUi();

class ScopedEndingUi {
public:
    explicit ScopedEndingUi(EndingUi& ui);
    ~ScopedEndingUi();
    ScopedEndingUi(const ScopedEndingUi&) = delete;
    ScopedEndingUi& operator=(const ScopedEndingUi&) = delete;

private:
    EndingUi* previous_;
};

} // namespace vellmark

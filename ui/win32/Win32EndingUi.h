// SPDX-License-Identifier: MIT
// The "End Program" dialog and the event pump, as the ending routines
// need them, on Win32.
#pragma once

#include "ending/EndingUi.h"
#include "ui/win32/FNotResponding.h"

namespace vellmark::win32_ui {

class Win32EndingUi final : public EndingUi {
public:
    std::unique_ptr<EndProgramDialog> CreateEndProgramDialog() override;
    // Handles the pending messages. When the program is asked to end
    // (WM_QUIT), every open question is answered "Cancel", so that no
    // ending goes on to end a process by force, and the request is kept
    // for the program's own loop.
    void PumpEvents() override;

    bool QuitRequested() const { return quitRequested_; }
    std::size_t OpenDialogs() const { return dialogs_.Count(); }

private:
    DialogRegistry dialogs_;
    bool quitRequested_ = false;
};

} // namespace vellmark::win32_ui

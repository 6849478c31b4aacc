// SPDX-License-Identifier: MIT
#include "ui/win32/Win32EndingUi.h"

#include "ui/win32/MessagePump.h"

namespace vellmark::win32_ui {

std::unique_ptr<EndProgramDialog> Win32EndingUi::CreateEndProgramDialog() {
    auto dialog = std::make_unique<FNotResponding>(&dialogs_);
    return dialog;
}

void Win32EndingUi::PumpEvents() {
    if (PumpPendingMessages())
        quitRequested_ = true;
    // The flag is never reset, so once a quit has been seen each later pump also cancels the
    // dialogs opened since then.
    if (quitRequested_)
        dialogs_.CancelAll();
}

} // namespace vellmark::win32_ui

// SPDX-License-Identifier: MIT
// The "End Program" dialog of one question, held by the ending that asks it
// and published as the module's current dialog while it lives. Endings nest
// (the dialog loops pump events, and an event may start another ending):
// each keeps its own dialog, and when an inner one is done the outer one's
// dialog is the current one again.
#pragma once

#include "ending/EndingUi.h"

#include <memory>

namespace vellmark::MTermProc {

class QuestionDialog {
public:
    // A dialog of the installed user interface; without one, a stand-in
    // that is never shown and reads "Cancel".
    QuestionDialog();
    ~QuestionDialog();
    QuestionDialog(const QuestionDialog&) = delete;
    QuestionDialog& operator=(const QuestionDialog&) = delete;

    EndProgramDialog* operator->() const { return dialog_.get(); }

private:
    std::unique_ptr<EndProgramDialog> dialog_;
    EndProgramDialog* previous_;
};

// Handles the pending events of the installed user interface, if any.
void PumpPendingEvents();

} // namespace vellmark::MTermProc

// SPDX-License-Identifier: MIT
#include "ending/QuestionDialog.h"

#include "ending/MTermProc.h"

namespace vellmark::MTermProc {

namespace {

// The module's dialog reference: the dialog of the innermost ending that
// is asking, or null.
EndProgramDialog* currentDialog = nullptr;

// Stands in for the dialog when no user interface is installed: nothing is
// shown and the answer is "Cancel", so nothing is ended by force.
class DeclinedDialog final : public EndProgramDialog {
public:
    void SetTaskName(std::string_view) override {}
    void SethIcon(IconHandle) override {}
    void SetPrompt(std::int32_t) override {}
    void SetWait(std::int32_t) override {}
    void SetNotAskedToClose(bool) override {}
    bool Cancelled() const override { return cancelled_; }
    void SetCancelled(bool cancelled) override { cancelled_ = cancelled; }
    void Show() override {}
    bool IsVisible() const override { return false; }
    void Unload() override {}

private:
    bool cancelled_ = true;
};

std::unique_ptr<EndProgramDialog> CreateDialog() {
    std::unique_ptr<EndProgramDialog> dialog;
    if (EndingUi* ui = CurrentEndingUi())
        dialog = ui->CreateEndProgramDialog();
    if (!dialog)
        dialog = std::make_unique<DeclinedDialog>();
    return dialog;
}

} // namespace

EndProgramDialog* CurrentDialog() {
    return currentDialog;
}

QuestionDialog::QuestionDialog() : dialog_(CreateDialog()), previous_(currentDialog) {
    currentDialog = dialog_.get();
}

QuestionDialog::~QuestionDialog() {
    currentDialog = previous_;
}

void PumpPendingEvents() {
    if (EndingUi* ui = CurrentEndingUi())
        ui->PumpEvents();
}

} // namespace vellmark::MTermProc

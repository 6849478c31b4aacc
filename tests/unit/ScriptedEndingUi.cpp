// SPDX-License-Identifier: MIT
#include "tests/unit/ScriptedEndingUi.h"

#include <stdexcept>

namespace vellmark::test {

namespace {

// Counts over the whole life of one ScriptedEndingUi, not per dialog: pump 100000 still runs, and
// the next one throws.
constexpr int kPumpLimit = 100000;

// Holds no state of its own. Each setter writes to the shared DialogRecord, which the user
// interface also keeps, so a test can read the outcome after the ending routine has destroyed the
// dialog.
class ScriptedDialog final : public EndProgramDialog {
public:
    explicit ScriptedDialog(std::shared_ptr<DialogRecord> record) : record_(std::move(record)) {
        record_->dialog = this;
    }
    // Marking the record released makes PumpEvents skip it, and clearing the pointer keeps it from
    // dangling. No unload is counted here, so unloadCount tells explicit Unload calls alone.
    ~ScriptedDialog() override {
        record_->released = true;
        record_->dialog = nullptr;
    }

    void SetTaskName(std::string_view name) override { record_->taskName = name; }
    void SethIcon(IconHandle icon) override { record_->icon = icon; }
    void SetPrompt(std::int32_t prompt) override { record_->prompt = prompt; }
    void SetWait(std::int32_t seconds) override { record_->wait = seconds; }
    void SetNotAskedToClose(bool notAsked) override { record_->notAsked = notAsked; }
    void SetCloseExtensionMissing(bool missing) override { record_->extensionMissing = missing; }
    bool Cancelled() const override { return record_->cancelled; }
    // Hides the dialog but leaves it loaded, so a running countdown goes on.
    void SetCancelled(bool cancelled) override {
        record_->cancelled = cancelled;
        record_->visible = false;
    }
    void BringToFront() override { ++record_->broughtToFront; }
    void Show() override {
        // A dialog that was answered is not shown again.
        if (record_->showCount++ == 0)
            record_->loaded = record_->visible = true;
    }
    bool IsVisible() const override { return record_->visible; }
    void Unload() override {
        ++record_->unloadCount;
        record_->loaded = record_->visible = false;
    }

private:
    std::shared_ptr<DialogRecord> record_;
};

void Apply(Answer answer, DialogRecord& record) {
    switch (answer) {
    case Answer::EndNow:
        record.cancelled = false;
        record.visible = false;
        break;
    case Answer::Cancel:
        record.cancelled = true;
        record.visible = false;
        break;
    // Clearing loaded as well stops the countdown, which Tick runs only for a loaded dialog.
    case Answer::CloseBox: // the window is destroyed
        record.cancelled = true;
        record.visible = record.loaded = false;
        break;
    case Answer::None:
        break;
    }
}

// One timer tick of the countdown: the bar takes 2 x Wait ticks to fill,
// and the tick after that answers "end now". Ticks go on while the dialog
// is loaded, hidden or not, as the real timer does.
void Tick(DialogRecord& record) {
    if (!record.loaded || record.prompt != kEndingPrompt || !record.script.countdown ||
        record.countdownOver)
        return;
    // With a wait of 10, ticks 1 to 20 change nothing and tick 21 answers. It also overwrites an
    // earlier Cancel if the dialog is still loaded.
    if (++record.ticks > record.wait * 2) {
        record.countdownOver = true;
        record.visible = false;
        record.cancelled = false;
    }
}

} // namespace

std::vector<std::int32_t> ScriptedEndingUi::Prompts() const {
    std::vector<std::int32_t> prompts;
    for (const auto& record : dialogs_)
        prompts.push_back(record->prompt);
    return prompts;
}

std::unique_ptr<EndProgramDialog> ScriptedEndingUi::CreateEndProgramDialog() {
    auto record = std::make_shared<DialogRecord>();
    // The number of dialogs made so far picks the script, so this must come before push_back. The
    // script is copied: changing scripts later does not reach a dialog that exists.
    if (dialogs_.size() < scripts.size())
        record->script = scripts[dialogs_.size()];
    dialogs_.push_back(record);
    return std::make_unique<ScriptedDialog>(record);
}

void ScriptedEndingUi::PumpEvents() {
    if (++pumps_ > kPumpLimit)
        throw std::runtime_error("the dialog loop pumped events endlessly");
    // A copy: a callback below may create more dialogs.
    const auto dialogs = dialogs_;
    for (const auto& record : dialogs) {
        if (record->released)
            continue;
        // The count moves only while the dialog is visible, and the test for equality makes the
        // script answer once. An afterPumps of 0 never matches, as the first count is 1.
        if (record->visible && ++record->pumpsWhileVisible == record->script.afterPumps)
            Apply(record->script.answer, *record);
        // Runs after the scripted answer, so on a pump where both fall due the countdown has the
        // last word, unless CloseBox has unloaded the dialog.
        Tick(*record);
    }
    if (onPump)
        onPump(pumps_);
}

} // namespace vellmark::test

// SPDX-License-Identifier: MIT
// A scripted user interface for the ending routines: each "End Program"
// dialog answers by its script after a number of pumps, records what it was
// given, and can run the mode-2 countdown one timer tick per pump. A pump
// can run a callback, for events such as a window that closes meanwhile or
// another ending started from the dialog loop.
#pragma once

#include "ending/EndingUi.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellmark::test {

enum class Answer { None, EndNow, Cancel, CloseBox };

// How one dialog behaves once shown.
struct DialogScript {
    Answer answer = Answer::None;
    int afterPumps = 1;     // answers during this pump, counted while it shows
    bool countdown = false; // in prompt mode 2, every pump is one timer tick
};

// What one dialog was given and what became of it; outlives the dialog.
struct DialogRecord {
    DialogScript script;
    std::string taskName;
    IconHandle icon{};
    std::int32_t prompt = 0;
    std::int32_t wait = 10;
    bool notAsked = false;
    bool extensionMissing = false;
    bool cancelled = false;
    bool visible = false;
    bool loaded = false;
    int showCount = 0;
    int broughtToFront = 0;
    int unloadCount = 0;
    int pumpsWhileVisible = 0;
    int ticks = 0;
    bool countdownOver = false;
    bool released = false;
    const EndProgramDialog* dialog = nullptr; // while it lives
};

class ScriptedEndingUi : public EndingUi {
public:
    // Scripts of the dialogs in the order they are created; a dialog beyond
    // them never answers by itself.
    std::vector<DialogScript> scripts;
    // Runs at the end of every pump with the pump's number, from 1.
    std::function<void(int pump)> onPump;

    const std::vector<std::shared_ptr<DialogRecord>>& Dialogs() const { return dialogs_; }
    std::vector<std::int32_t> Prompts() const;
    int Pumps() const { return pumps_; }

    std::unique_ptr<EndProgramDialog> CreateEndProgramDialog() override;
    // Throws after a great many pumps, so that a loop that never ends
    // fails its test instead of hanging it.
    void PumpEvents() override;

private:
    std::vector<std::shared_ptr<DialogRecord>> dialogs_;
    int pumps_ = 0;
};

} // namespace vellmark::test

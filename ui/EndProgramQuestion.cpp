// SPDX-License-Identifier: MIT
#include "ui/EndProgramQuestion.h"

#include "platform/Text.h"

#include <algorithm>
#include <limits>

namespace vellmark {

// Picks the dialog's texts from the prompt mode and runs its countdown: Load resets the bar and
// starts the count, and each Tick then advances it until one of them answers. The prompt has to be
// set before Load, which decides only once whether a countdown runs.
void EndProgramQuestion::SetTaskName(std::string_view name) {
    taskName_ = std::string(TrimSpaces(name));
}

std::string EndProgramQuestion::Caption() const {
    std::string caption(kEndProgramCaption);
    if (!taskName_.empty())
        caption += " - " + taskName_;
    return caption;
}

std::string_view EndProgramQuestion::FirstLine() const {
    switch (prompt_) {
    case kNotRespondingPrompt:
        return notAsked_ ? kNotAskedText : kNotRespondingText;
    case kWaitingForYouPrompt:
        return kWaitingForYouText;
    case kEndingPrompt:
        return kEndingText;
    default:
        return kNotRespondingText;
    }
}

std::string_view EndProgramQuestion::SecondLine() const {
    if (!notAsked_ || prompt_ != kNotRespondingPrompt)
        return kReturnText;
    return extensionMissing_ ? kSaveFirstOrEnableText : kSaveFirstText;
}

std::int32_t EndProgramQuestion::BarMaximum() const {
    // Widened to 64 bits before doubling so that a large wait cannot overflow; a negative wait
    // becomes 0.
    const std::int64_t ticks = std::int64_t{wait_} * 2;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(ticks, 0, std::numeric_limits<std::int32_t>::max()));
}

void EndProgramQuestion::Load() {
    barValue_ = 0;
    countdownRunning_ = HasCountdown();
}

bool EndProgramQuestion::Tick() {
    if (!countdownRunning_)
        return false;
    // A wait of 10 gives a maximum of 20: twenty ticks fill the bar and the twenty-first answers.
    if (barValue_ < BarMaximum()) {
        ++barValue_;
        return false;
    }
    countdownRunning_ = false;
    // Running out counts as "End Now", so an earlier cancel must not survive.
    cancelled_ = false;
    return true;
}

} // namespace vellmark

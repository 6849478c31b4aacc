// SPDX-License-Identifier: MIT
// What the forms' handlers need of a command button and of a timer.
#pragma once

namespace vellmark {

class CommandButton {
public:
    virtual ~CommandButton() = default;
    virtual void SetEnabled(bool enabled) = 0;
};

// A timer ticks by calling its form's handler every interval while it is
// enabled; the ticks come through the event loop.
class FormTimer {
public:
    virtual ~FormTimer() = default;
    virtual void SetInterval(int milliseconds) = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

} // namespace vellmark

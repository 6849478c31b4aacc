// SPDX-License-Identifier: MIT
// A point on the steady clock by which a display server must have
// answered, and what poll() is given to wait for it.
#pragma once

#include <chrono>

namespace vellmark {

using Deadline = std::chrono::steady_clock::time_point;

// How long one outermost call of a display server's window services (an
// enumeration with the calls its callback makes, say: the close step of an
// ending) may wait on that server, all its requests together.
inline constexpr std::chrono::milliseconds kDisplayServerPatience{250};

inline Deadline DeadlineFromNow(std::chrono::milliseconds patience = kDisplayServerPatience) {
    return std::chrono::steady_clock::now() + patience;
}

// The whole milliseconds left, rounded up, for poll(); 0 once it has passed.
inline int MillisecondsLeft(Deadline deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
// A point on the steady clock by which a display server must have
// answered, and what poll() is given to wait for it.
#pragma once

#include <algorithm>
#include <chrono>

namespace vellmark {

using Deadline = std::chrono::steady_clock::time_point;

// How long one outermost call of a display server's window services (an
// enumeration with the calls its callback makes, say: the close step of an
// ending) may wait on that server, all its requests together.
inline constexpr std::chrono::milliseconds kDisplayServerPatience{250};

// How much longer a server is waited for while its process is seen to run
// (a busy machine, a slow server) rather than stopped.
inline constexpr std::chrono::milliseconds kRunningServerPatience{2000};
// How often a running server's process is looked at again meanwhile.
inline constexpr std::chrono::milliseconds kRunningServerLook{50};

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

// A deadline that a server whose process is seen to run gets stretched,
// a little at a time and for a while: on a busy machine a server may take
// longer than the patience, while a stopped one never answers.
class Patience {
public:
    explicit Patience(Deadline deadline)
        : deadline_(deadline), latest_(deadline + kRunningServerPatience) {}

    Deadline Current() const { return deadline_; }
    int MillisecondsLeft() const { return vellmark::MillisecondsLeft(deadline_); }
    // Once the deadline has passed: whether to wait on, because runs says
    // that the server's process runs; the deadline is then a little later.
    template <class Runs> bool Stretch(const Runs& runs) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= latest_ || !runs())
            return false;
        deadline_ = std::min(latest_, now + kRunningServerLook);
        return true;
    }

private:
    Deadline deadline_;
    Deadline latest_;
};

} // namespace vellmark

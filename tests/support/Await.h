// SPDX-License-Identifier: MIT
// Waiting for a condition that another process, thread or server brings
// about: looked at again and again until it holds, or until a deadline far
// beyond what a loaded machine needs. A test waits for what it needs this
// way, never for a fixed time.
#pragma once

#include <chrono>
#include <thread>

namespace vellmark::testing {

// Only a test that is failing waits this long.
inline constexpr std::chrono::milliseconds kPatience{30000};

// Looks at condition until it returns true, doing between() after each look
// that saw it false; true once it held, false if it still did not when
// patience ran out on the steady clock.
template <class Condition, class Between>
[[nodiscard]] bool AwaitWith(Condition&& condition, Between&& between,
                             std::chrono::milliseconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        between();
    }
}

// The same with a millisecond's rest between looks.
template <class Condition>
[[nodiscard]] bool Await(Condition&& condition, std::chrono::milliseconds patience = kPatience) {
    return AwaitWith(
        condition, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, patience);
}

} // namespace vellmark::testing

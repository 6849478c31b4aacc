// SPDX-License-Identifier: MIT
// The delays that endings are given.
#pragma once

#include <cstdint>

namespace vellmark::MTermProc {

// A delay in milliseconds as the system's waits take it. A negative one
// would be the system's infinite wait, which blocks the user interface
// until the process ends: it counts as 0, so the wait only looks.
constexpr std::uint32_t BoundedDelay(std::int32_t milliseconds) {
    return milliseconds < 0 ? 0 : static_cast<std::uint32_t>(milliseconds);
}

} // namespace vellmark::MTermProc

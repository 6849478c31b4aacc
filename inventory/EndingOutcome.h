// SPDX-License-Identifier: MIT
// How the ending of one process went, for a caller that tells the user of
// a failure.
#pragma once

#include <cstdint>

namespace vellmark {

struct EndingOutcome {
    // The process ended by itself or was terminated.
    bool ended = false;
    // The system error that kept the ending from going through while the
    // process may run on: the system refused the right to wait for it, or
    // the forced termination that the user asked for; 0 for any other
    // outcome.
    std::uint32_t error = 0;
};

} // namespace vellmark

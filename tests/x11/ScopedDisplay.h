// SPDX-License-Identifier: MIT
// DISPLAY as a test sets it, and as it was again when the scope ends.
#pragma once

#include "tests/support/ScopedVariable.h"

namespace vellmark::testing {

class ScopedDisplayVariable : public ScopedVariable {
public:
    // Cleared until Set.
    ScopedDisplayVariable() : ScopedVariable("DISPLAY") { Clear(); }
};

} // namespace vellmark::testing

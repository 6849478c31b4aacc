// SPDX-License-Identifier: MIT
#include "ui/RowOrder.h"

#include "platform/System.h"

namespace vellmark {

// Hands both names to the current system's collation and returns its answer unchanged.
int CompareImageNames(std::string_view a, std::string_view b) {
    return CurrentSystem().CompareStringEx(a, b);
}

} // namespace vellmark

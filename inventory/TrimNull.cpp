// SPDX-License-Identifier: MIT
#include "inventory/CProcess.h"
#include "platform/Text.h"

namespace vellmark {

// Cuts at the first NUL, keeping any spaces before it; only text without a NUL is trimmed.
std::string TrimNull(std::string_view text) {
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos)
        return std::string(text.substr(0, nul));
    return std::string(TrimSpaces(text));
}

} // namespace vellmark

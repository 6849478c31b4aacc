// SPDX-License-Identifier: MIT
#include "platform/ApiError.h"

#include "platform/System.h"
#include "platform/Text.h"

namespace vellmark {

std::string ApiErrorText(std::uint32_t code) {
    std::string text = CurrentSystem().FormatMessage(code);
    if (text.empty())
        return "Error (" + std::to_string(code) + ") not defined.";
    return text;
}

void ReportApiError(std::uint32_t code, std::string_view context) noexcept {
    try {
        std::string line(TrimSpaces(context));
        line += ": ";
        line += ApiErrorText(code);
        line += " (" + std::to_string(code) + ")";
        CurrentSystem().TraceDiagnostic(line);
    } catch (...) {
        // A report must never raise; a lost trace line is harmless.
    }
}

} // namespace vellmark

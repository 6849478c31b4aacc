#include "platform/ApiError.h"

#include "platform/System.h"

namespace vellmark {

namespace {
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
} // namespace

std::string ApiErrorText(std::uint32_t code) {
    std::string text = CurrentSystem().FormatMessage(code);
    if (text.empty())
        return "Error (" + std::to_string(code) + ") not defined.";
    return text;
}

void ReportApiError(std::uint32_t code, std::string_view context) noexcept {
    try {
        std::string line(Trim(context));
        line += ": ";
        line += ApiErrorText(code);
        line += " (" + std::to_string(code) + ")";
        CurrentSystem().TraceDiagnostic(line);
    } catch (...) {
        // A report must never raise; a lost trace line is harmless.
    }
}

} // namespace vellmark

#include "inventory/CProcess.h"

namespace vellmark {

std::string TrimNull(std::string_view text) {
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos)
        return std::string(text.substr(0, nul));
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return "";
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

} // namespace vellmark

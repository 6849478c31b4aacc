// SPDX-License-Identifier: MIT
// Small text helpers that every layer shares.
#pragma once

#include <string>
#include <string_view>

namespace vellmark {

// The text without its leading and trailing spaces.
constexpr std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The replacement character U+FFFD in UTF-8, as windows show what cannot
// be shown.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of text, with
// its code point; 0 when the first byte starts none (or text is empty).
std::size_t Utf8SequenceAt(std::string_view text, char32_t& codePoint);

// A name from the system as it can be shown without harm: every control
// character (U+0000..U+001F, U+007F, U+0080..U+009F), the line and
// paragraph separators U+2028 and U+2029, and every byte that is not part
// of well-formed UTF-8 becomes `replacement`, one for each. So a name can
// neither break a line nor send a terminal an escape sequence.
std::string VisibleText(std::string_view text, std::string_view replacement);

} // namespace vellmark

// SPDX-License-Identifier: MIT
#include "ui/ParseKilobytes.h"

#include "platform/System.h"
#include "platform/Text.h"

#include <charconv>
#include <limits>
#include <string>

namespace vellmark {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the number ends: at the first space, except that a space which
// is itself the grouping separator between digits belongs to the number.
std::size_t NumberLength(std::string_view text, std::string_view grouping) {
    for (std::size_t at = text.find(' '); at != std::string_view::npos;
         at = text.find(' ', at + 1)) {
        const bool groupsDigits = grouping == " " && at > 0 && IsDigit(text[at - 1]) &&
                                  at + 1 < text.size() && IsDigit(text[at + 1]);
        if (!groupsDigits)
            return at;
    }
    return text.size();
}

// Digits with grouping separators anywhere between them; nothing for any
// other character, for no digit at all, or for a value beyond 64 bits.
std::optional<std::int64_t> GroupedValue(std::string_view text, std::string_view grouping) {
    std::string digits;
    while (!text.empty()) {
        if (IsDigit(text.front())) {
            digits += text.front();
            text.remove_prefix(1);
        } else if (!grouping.empty() && text.starts_with(grouping) && !digits.empty()) {
            text.remove_prefix(grouping.size());
        } else {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

std::int64_t ParseKilobytes(std::string_view text) {
    text = TrimSpaces(text);
    if (text.empty())
        return 0;
    const std::string grouping = CurrentSystem().UserNumberFormat().grouping;
    text = text.substr(0, NumberLength(text, grouping));

    bool negative = false;
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        negative = true;
        text = text.substr(1, text.size() - 2);
    } else if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    }
    const auto value = GroupedValue(text, grouping);
    if (!value)
        return 0;
    return negative ? -*value : *value;
}

std::optional<std::int32_t> ParseProcessID(std::string_view text) {
    std::int32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

} // namespace vellmark

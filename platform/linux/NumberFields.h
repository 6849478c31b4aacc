// SPDX-License-Identifier: MIT
// Reading blank-separated decimal fields from kernel text.
#pragma once

#include <charconv>
#include <string_view>

namespace vellmark::linux_backend {

// Skips leading blanks, takes the next field; false when none is left.
inline bool NextField(std::string_view& text, std::string_view& field) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n')
        ++end;
    if (end == i)
        return false;
    field = text.substr(i, end - i);
    text.remove_prefix(end);
    return true;
}

// The whole field as a number; false when it is not one.
template <class Number> bool ParseNumber(std::string_view field, Number& value, int base = 10) {
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value, base);
    return result.ec == std::errc() && result.ptr == field.data() + field.size();
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
#include "ui/RowKey.h"

namespace vellmark {

std::string RowKey(std::int32_t processID) {
    // Written by hand: it is made for every row on every pass.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[9];
    char* end = text + sizeof text;
    char* at = end;
    auto value = static_cast<std::uint32_t>(processID);
    do {
        *--at = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string key;
    key.reserve(static_cast<std::size_t>(end - at) + 1);
    key += 'h';
    key.append(at, end);
    return key;
}

std::optional<std::int32_t> ProcessIDOfRowKey(std::string_view key) {
    // As RowKey writes it: at most eight digits, none of them a leading 0.
    if (key.size() < 2 || key.size() > 9 || key[0] != 'h' || (key[1] == '0' && key.size() > 2))
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : key.substr(1)) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace vellmark

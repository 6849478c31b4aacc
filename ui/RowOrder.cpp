// SPDX-License-Identifier: MIT
#include "ui/RowOrder.h"

#include <cstddef>
#include <cstdint>

namespace vellmark {

namespace {

// The next code point of a UTF-8 text; a byte that does not start a well
// formed sequence stands for itself, above every code point, so that such
// names still sort in one consistent order.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    }
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return 0x110000 + lead;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return 0x110000 + lead;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are
    // not UTF-8.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        ++at;
        return 0x110000 + lead;
    }
    at += static_cast<std::size_t>(length);
    return value;
}

// Small letters for capitals of the Latin, Greek and Cyrillic scripts,
// where the capital and its small letter are one code point each.
char32_t Fold(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c < 0xC0)
        return c;
    if (c <= 0xDE)
        return c == 0xD7 ? c : c + 0x20;
    // Latin Extended-A: capitals on even code points, save for a stretch
    // where they sit on odd ones and the dotted capital I.
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool capital = oddCapitals ? (c % 2 == 1) : (c % 2 == 0);
        if (c == 0x178)
            return 0xFF;
        return capital ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    return c;
}

template <typename Map> int Compare(std::string_view a, std::string_view b, Map map) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = map(NextCodePoint(a, i));
        const char32_t y = map(NextCodePoint(b, j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

int CompareFolded(std::string_view a, std::string_view b) {
    return Compare(a, b, Fold);
}

int CompareImageNames(std::string_view a, std::string_view b) {
    if (const int folded = CompareFolded(a, b); folded != 0)
        return folded;
    return Compare(a, b, [](char32_t c) { return c; });
}

} // namespace vellmark

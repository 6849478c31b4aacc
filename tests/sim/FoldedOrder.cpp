// SPDX-License-Identifier: MIT
#include "tests/sim/FoldedOrder.h"

#include "platform/Text.h"

#include <cstddef>

namespace vellmark::sim {

namespace {

// The next code point of a UTF-8 text; a byte that does not start a well
// formed sequence stands for itself, above every code point.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    char32_t codePoint = 0;
    const std::size_t length = Utf8SequenceAt(text.substr(at), codePoint);
    if (length == 0) {
        codePoint = 0x110000 + static_cast<unsigned char>(text[at]);
        ++at;
        return codePoint;
    }
    at += length;
    return codePoint;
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

} // namespace

int CompareFolded(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = Fold(NextCodePoint(a, i));
        const char32_t y = Fold(NextCodePoint(b, j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace vellmark::sim

// SPDX-License-Identifier: MIT
#include "platform/Text.h"

#include <cstdint>

namespace vellmark {

namespace {

// Decodes UTF-8 strictly and uses that to make names fit to show. VisibleText walks the text from
// its front: Utf8SequenceAt measures and decodes what stands there, and this check picks the
// well-formed code points that are replaced too.
bool BreaksOrControls(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 ||
           codePoint == 0x2029;
}

} // namespace

std::size_t Utf8SequenceAt(std::string_view text, char32_t& codePoint) {
    if (text.empty())
        return 0;
    // Where char is signed, bytes from 0x80 up would be negative and fail the range checks without
    // this cast.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // Refuses overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 that three bytes must
    // reach.
    if (codePoint < lowest || codePoint > 0x10FFFF || surrogate)
        return 0;
    return length;
}

std::string VisibleText(std::string_view text, std::string_view replacement) {
    std::string visible;
    visible.reserve(text.size());
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = Utf8SequenceAt(text, codePoint);
        if (length == 0 || BreaksOrControls(codePoint))
            visible += replacement;
        else
            visible += text.substr(0, length);
        // A malformed sequence gives up one byte only, so decoding resumes at the next byte and
        // the loop always ends.
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return visible;
}

} // namespace vellmark

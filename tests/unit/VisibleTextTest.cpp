// SPDX-License-Identifier: MIT
// Names made fit to show: control characters, line breaks and bytes that
// are not UTF-8 become a visible replacement.
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace vellmark {
namespace {

TEST(VisibleText, ReplacesWhatCouldBreakALineOrDriveATerminal) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain name.exe", "plain name.exe"},
        {"", ""},
        {"two\nlines", "two?lines"},
        {"a\tb\rc", "a?b?c"},
        {"\x1b[31mred", "?[31mred"},
        {std::string_view("nul\0x", 5), "nul?x"},
        {"del\x7f", "del?"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},           // U+00E9 stays
        {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},     // U+20AC stays
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, // U+1F600 stays
        {"c1\xC2\x85next", "c1?next"},            // U+0085, a C1 control
        {"c1\xC2\x9B"
         "2J",
         "c1?2J"}, // U+009B, the 8-bit CSI
        {"sep\xE2\x80\xA8"
         "arated",
         "sep?arated"},                // U+2028
        {"para\xE2\x80\xA9", "para?"}, // U+2029
        {"raw\x9B"
         "2J",
         "raw?2J"},                         // a lone byte, no UTF-8
        {"cut\xE2\x82", "cut??"},           // a sequence cut short
        {"long\xC0\x8A", "long??"},         // an overlong newline
        {"sur\xED\xA0\x80", "sur???"},      // a surrogate
        {"big\xF4\x90\x80\x80", "big????"}, // beyond U+10FFFF
    };
    for (const auto& [text, visible] : cases)
        EXPECT_EQ(VisibleText(text, "?"), visible) << text;
    EXPECT_EQ(VisibleText("a\nb", kReplacementCharacter), "a\xEF\xBF\xBD"
                                                          "b");
}

} // namespace
} // namespace vellmark

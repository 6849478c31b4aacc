// SPDX-License-Identifier: MIT
#include "inventory/CProcess.h"
#include "tests/unit/SimFixture.h"

#include <limits>
#include <ostream>
#include <string>

namespace vellmark {
namespace {

// Both ends of the signed 64-bit range. kMin has no positive counterpart in that type, so code
// that simply negated a size before printing it would overflow on this value.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = KiB * KiB;
constexpr std::int64_t GiB = MiB * KiB;
constexpr std::int64_t TiB = GiB * KiB;
constexpr std::int64_t PiB = TiB * KiB;
// 2^60 bytes. The signed range stops one byte short of eight of these, so EB is the largest unit a
// size can need, and kMax rounds to 8.00EB.
constexpr std::int64_t EiB = PiB * KiB;

struct KilobytesCase {
    std::int64_t size;
    const char* text;
};

void PrintTo(const KilobytesCase& row, std::ostream* out) {
    *out << row.size << " bytes";
}

// Names a case by its size, as Bytes1536 or BytesMinus1024; not by digits
// alone, which CTest would take for an index and swap for the printed case.
template <typename Case> std::string SizeName(const ::testing::TestParamInfo<Case>& info) {
    const std::string digits = std::to_string(info.param.size);
    return digits[0] == '-' ? "BytesMinus" + digits.substr(1) : "Bytes" + digits;
}

// The separators come from the installed system, hence the SimTest base. Each row runs on a new
// fixture and so starts from the simulated system's initial format, a comma between groups and a
// point before decimals.
class FormatBytes : public SimTest, public ::testing::WithParamInterface<KilobytesCase> {};

TEST_P(FormatBytes, WholeKilobytesWithTheSignAsParentheses) {
    EXPECT_EQ(CProcess::FormatBytes(GetParam().size), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    CommaGrouping, FormatBytes,
    ::testing::Values(
        KilobytesCase{0, "0 K"}, KilobytesCase{1'023, "0 K"}, KilobytesCase{1'024, "1 K"},
        KilobytesCase{1'048'575, "1,023 K"}, KilobytesCase{1'048'576, "1,024 K"},
        KilobytesCase{2'147'483'647, "2,097,151 K"}, KilobytesCase{-1, "(0) K"},
        KilobytesCase{-1'023, "(0) K"}, KilobytesCase{-1'024, "(1) K"},
        KilobytesCase{-1'048'576, "(1,024) K"}, KilobytesCase{-2'147'483'647, "(2,097,151) K"},
        // Sizes that need 64 bits.
        KilobytesCase{-2'147'483'648, "(2,097,152) K"}, KilobytesCase{4 * GiB, "4,194,304 K"},
        KilobytesCase{kMax, "9,007,199,254,740,991 K"},
        KilobytesCase{kMin, "(9,007,199,254,740,992) K"}),
    SizeName<KilobytesCase>);

// Sizes below 1,024, negative ones included, have the same text in both fields, because the exact
// count would only repeat the value.
struct ScaledCase {
    std::int64_t size;
    const char* text;         // Extended false
    const char* extendedText; // Extended true
};

void PrintTo(const ScaledCase& row, std::ostream* out) {
    *out << row.size << " bytes";
}

class FormatBytesEx : public SimTest, public ::testing::WithParamInterface<ScaledCase> {};

TEST_P(FormatBytesEx, ScaledValueAndOptionallyTheExactCount) {
    // Leaves the second argument out, so this line also holds the default to the short text.
    EXPECT_EQ(CProcess::FormatBytesEx(GetParam().size), GetParam().text);
    EXPECT_EQ(CProcess::FormatBytesEx(GetParam().size, true), GetParam().extendedText);
}

INSTANTIATE_TEST_SUITE_P(
    CommaGroupingPointDecimals, FormatBytesEx,
    ::testing::Values(ScaledCase{-5, "-5 bytes", "-5 bytes"}, ScaledCase{0, "0 bytes", "0 bytes"},
                      ScaledCase{1, "1 bytes", "1 bytes"},
                      ScaledCase{1'023, "1,023 bytes", "1,023 bytes"},
                      ScaledCase{1'024, "1.00KB", "1.00KB (1,024 bytes)"},
                      ScaledCase{1'152, "1.13KB", "1.13KB (1,152 bytes)"},
                      ScaledCase{1'536, "1.50KB", "1.50KB (1,536 bytes)"},
                      ScaledCase{10'239, "10.00KB", "10.00KB (10,239 bytes)"},
                      ScaledCase{10'240, "10.0KB", "10.0KB (10,240 bytes)"},
                      ScaledCase{102'399, "100.0KB", "100.0KB (102,399 bytes)"},
                      ScaledCase{102'400, "100KB", "100KB (102,400 bytes)"},
                      ScaledCase{1'023'999, "1000KB", "1000KB (1,023,999 bytes)"},
                      ScaledCase{1'024'000, "0.98MB", "0.98MB (1,024,000 bytes)"},
                      ScaledCase{1'048'576, "1.00MB", "1.00MB (1,048,576 bytes)"},
                      ScaledCase{10'239'999, "9.77MB", "9.77MB (10,239,999 bytes)"},
                      ScaledCase{10'240'000, "9.8MB", "9.8MB (10,240,000 bytes)"},
                      ScaledCase{102'399'999, "97.7MB", "97.7MB (102,399,999 bytes)"},
                      ScaledCase{102'400'000, "98MB", "98MB (102,400,000 bytes)"},
                      ScaledCase{1'023'999'999, "977MB", "977MB (1,023,999,999 bytes)"},
                      ScaledCase{1'024'000'000, "0.95GB", "0.95GB (1,024,000,000 bytes)"},
                      ScaledCase{1'073'741'824, "1.00GB", "1.00GB (1,073,741,824 bytes)"},
                      ScaledCase{2'147'483'647, "2.00GB", "2.00GB (2,147,483,647 bytes)"}),
    SizeName<ScaledCase>);

// Beyond 32 bits the bands go on in the same pattern: GB with one and no
// decimals, then TB, PB and EB with two, one and none.
INSTANTIATE_TEST_SUITE_P(
    SixtyFourBitBands, FormatBytesEx,
    ::testing::Values(
        ScaledCase{10'239'999'999, "9.54GB", "9.54GB (10,239,999,999 bytes)"},
        ScaledCase{10'240'000'000, "9.5GB", "9.5GB (10,240,000,000 bytes)"},
        ScaledCase{102'400'000'000, "95GB", "95GB (102,400,000,000 bytes)"},
        ScaledCase{1'024'000'000'000, "0.93TB", "0.93TB (1,024,000,000,000 bytes)"},
        ScaledCase{TiB + TiB / 2, "1.50TB", "1.50TB (1,649,267,441,664 bytes)"},
        ScaledCase{10'240'000'000'000, "9.3TB", "9.3TB (10,240,000,000,000 bytes)"},
        ScaledCase{102'400'000'000'000, "93TB", "93TB (102,400,000,000,000 bytes)"},
        ScaledCase{1'024'000'000'000'000, "0.91PB", "0.91PB (1,024,000,000,000,000 bytes)"},
        ScaledCase{10'240'000'000'000'000, "9.1PB", "9.1PB (10,240,000,000,000,000 bytes)"},
        ScaledCase{102'400'000'000'000'000, "91PB", "91PB (102,400,000,000,000,000 bytes)"},
        ScaledCase{EiB, "1.00EB", "1.00EB (1,152,921,504,606,846,976 bytes)"},
        ScaledCase{kMax, "8.00EB", "8.00EB (9,223,372,036,854,775,807 bytes)"},
        ScaledCase{kMin, "-9,223,372,036,854,775,808 bytes", "-9,223,372,036,854,775,808 bytes"}),
    SizeName<ScaledCase>);

// The first string of a format separates groups and the second precedes the decimals. With "." and
// ",", 1,536 bytes become 1,50KB (1.536 bytes), so both appear in one text.
TEST_F(SimTest, FormatBytesUsesTheUsersSeparators) {
    struct Case {
        NumberFormat format;
        std::int64_t size;
        const char* formatBytes;
        const char* formatBytesEx; // Extended true
    };
    const Case cases[] = {
        {{".", ","}, 1'536, "1 K", "1,50KB (1.536 bytes)"},
        {{".", ","}, 1'048'576, "1.024 K", "1,00MB (1.048.576 bytes)"},
        {{".", ","}, -2'000'000, "(1.953) K", "-2.000.000 bytes"},
        {{"\u00a0", ","}, 1'048'576, "1\u00a0024 K", "1,00MB (1\u00a0048\u00a0576 bytes)"},
        {{"", "."}, 1'048'576, "1024 K", "1.00MB (1048576 bytes)"},
    };
    // The format changes between rows on one system, so a formatter that kept the separators of
    // its first call would fail from the fourth row on, where the no-break space comes in.
    for (const Case& c : cases) {
        sim.SetNumberFormat(c.format);
        EXPECT_EQ(CProcess::FormatBytes(c.size), c.formatBytes);
        EXPECT_EQ(CProcess::FormatBytesEx(c.size, true), c.formatBytesEx);
    }
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// Byte counts as display text: whole kilobytes, or a scaled value with
// about three significant digits. Numbers use the user's separators.
#include "inventory/CProcess.h"

#include <cstdint>
#include <iterator>

namespace vellmark {

namespace {

// Digits of a magnitude with the grouping separator between groups of
// three ("#,##0").
std::string GroupedDigits(std::uint64_t magnitude, const std::string& grouping) {
    const std::string digits = std::to_string(magnitude);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            text += grouping;
        text += digits[i];
    }
    return text;
}

// The magnitude of a signed value; INT64_MIN included.
std::uint64_t Magnitude(std::int64_t value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

std::string Grouped(std::int64_t value, const NumberFormat& format) {
    return (value < 0 ? "-" : "") + GroupedDigits(Magnitude(value), format.grouping);
}

// size / 2^shift rounded to the given number of decimals, halves away from
// zero, as "0", "0.0" or "0.00". Integer arithmetic keeps it exact.
std::string Scaled(std::uint64_t size, int shift, int decimals, const NumberFormat& format) {
    unsigned __int128 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    const unsigned __int128 rounded = (size * scale + half) >> shift;
    std::string text = std::to_string(static_cast<std::uint64_t>(rounded / scale));
    if (decimals > 0) {
        std::string fraction = std::to_string(static_cast<std::uint64_t>(rounded % scale));
        fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text += format.decimal + fraction;
    }
    return text;
}

} // namespace

std::string CProcess::FormatBytes(std::int64_t Size) {
    const NumberFormat format = CurrentSystem().UserNumberFormat();
    const std::string kilobytes = GroupedDigits(Magnitude(Size) / 1024, format.grouping);
    if (Size >= 0)
        return kilobytes + " K";
    return "(" + kilobytes + ") K";
}

std::string CProcess::FormatBytesEx(std::int64_t Size, bool Extended) {
    const NumberFormat format = CurrentSystem().UserNumberFormat();
    if (Size < 1024)
        return Grouped(Size, format) + " bytes";

    // Bands by decimal digits of the kilobyte count: below 10, 100 and
    // 1000 of them in each unit, with two, one and no decimals; the units
    // are powers of 1024. The last band takes whatever is left.
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    constexpr int kBands = 3 * static_cast<int>(std::size(kUnits));
    const std::uint64_t size = static_cast<std::uint64_t>(Size);
    const std::uint64_t kilobytes = size / 1024;
    std::uint64_t limit = 10;
    int band = 0;
    while (band < kBands - 1 && kilobytes >= limit) {
        ++band;
        limit = limit > UINT64_MAX / 10 ? UINT64_MAX : limit * 10;
    }
    const int unit = band / 3;
    const int decimals = 2 - band % 3;
    std::string text = Scaled(size, 10 * (unit + 1), decimals, format) + kUnits[unit];
    if (Extended)
        text += " (" + Grouped(Size, format) + " bytes)";
    return text;
}

} // namespace vellmark

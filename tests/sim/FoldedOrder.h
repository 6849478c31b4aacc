// SPDX-License-Identifier: MIT
// The simulated system's order of text: simple, and the same on every
// machine. Capitals of the Latin, Greek and Cyrillic scripts are folded to
// small letters where both are one code point each; the folded names then
// compare by code point, bytes that are not UTF-8 above every code point.
#pragma once

#include <string_view>

namespace vellmark::sim {

// Negative, zero or positive as a sorts before, with or after b.
int CompareFolded(std::string_view a, std::string_view b);

} // namespace vellmark::sim

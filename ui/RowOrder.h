// SPDX-License-Identifier: MIT
// The order of the process list's rows: by image name, compared without
// regard to case first and with it only between names that are otherwise
// equal ("Apple" < "apple" < "Banana").
#pragma once

#include <string_view>

namespace vellmark {

enum class SortOrder { Ascending, Descending };

// Negative, zero or positive as a sorts before, with or after b (UTF-8;
// bytes that are not UTF-8 compare by their value).
int CompareImageNames(std::string_view a, std::string_view b);

// The names with case folded (letters of the Latin, Greek and Cyrillic
// scripts), compared by code point.
int CompareFolded(std::string_view a, std::string_view b);

} // namespace vellmark

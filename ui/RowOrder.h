// SPDX-License-Identifier: MIT
// The order of the process list's rows: by image name, as the user's
// language sorts text, case ignored. Names that it holds equal are ties,
// which the list keeps in the order they came in.
#pragma once

#include <string_view>

namespace vellmark {

enum class SortOrder { Ascending, Descending };

// Negative, zero or positive as a sorts before, with or after b (UTF-8),
// by the current system's collation of the user's language.
int CompareImageNames(std::string_view a, std::string_view b);

} // namespace vellmark

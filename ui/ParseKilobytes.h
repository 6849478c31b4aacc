// SPDX-License-Identifier: MIT
// Reading back the numbers that the process list shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellmark {

// The kilobyte count at the head of a "Mem Usage" cell such as "1,234 K":
// the user's digit-grouping separator is skipped and "(12)" is -12. An
// empty or unreadable text gives 0; it never throws.
std::int64_t ParseKilobytes(std::string_view text);

// A PID cell's decimal text as a process ID; nothing when it is not one.
std::optional<std::int32_t> ParseProcessID(std::string_view text);

} // namespace vellmark

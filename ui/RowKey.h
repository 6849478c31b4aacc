// SPDX-License-Identifier: MIT
// The key under which a process's row is kept in the process list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark {

// "h" and the process ID in upper-case hexadecimal without leading zeros;
// a negative ID gives the eight digits of its two's complement.
std::string RowKey(std::int32_t processID);

// The process ID that a key made by RowKey names; nothing for any other
// text.
std::optional<std::int32_t> ProcessIDOfRowKey(std::string_view key);

} // namespace vellmark

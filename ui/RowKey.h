// The key under which a process's row is kept in the process list.
#pragma once

#include <cstdint>
#include <string>

namespace vellmark {

// "h" and the process ID in upper-case hexadecimal without leading zeros;
// a negative ID gives the eight digits of its two's complement.
std::string RowKey(std::int32_t processID);

} // namespace vellmark

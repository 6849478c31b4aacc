#include "ui/RowKey.h"

#include <cstdio>

namespace vellmark {

std::string RowKey(std::int32_t processID) {
    char digits[16] = {};
    std::snprintf(digits, sizeof digits, "%X", static_cast<std::uint32_t>(processID));
    return std::string("h") + digits;
}

} // namespace vellmark

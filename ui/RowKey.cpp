#include "ui/RowKey.h"

namespace vellmark {

std::string RowKey(std::int32_t processID) {
    // Written by hand: it is made for every row on every pass.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[9];
    char* end = text + sizeof text;
    char* at = end;
    auto value = static_cast<std::uint32_t>(processID);
    do {
        *--at = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string key;
    key.reserve(static_cast<std::size_t>(end - at) + 1);
    key += 'h';
    key.append(at, end);
    return key;
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
#include "platform/x11/PropertyValues.h"

#include <algorithm>

namespace vellmark::x11 {

namespace {

// The whole value of the given format within the length fetched; a longer
// value counts as absent rather than as cut short.
bool IsComplete(const PropertyReply& reply, int format) {
    // bytesAfter above 0 means part of the value was not fetched. An empty value may come without
    // data.
    return reply.format == format && reply.bytesAfter == 0 &&
           (reply.items == 0 || reply.data != nullptr);
}

} // namespace

std::optional<std::vector<std::uint32_t>> DecodeValues32(const PropertyReply& reply, Atom type,
                                                         long maxItems) {
    // A negative maxItems is refused before the cast, which would turn -1 into a huge limit.
    if (reply.type != type || !IsComplete(reply, 32) || maxItems < 0 ||
        reply.items > static_cast<unsigned long>(maxItems))
        return std::nullopt;
    // Xlib hands format-32 items out as longs, whatever their width.
    const auto* items = reinterpret_cast<const unsigned long*>(reply.data);
    std::vector<std::uint32_t> values;
    values.reserve(reply.items);
    // Where long has 64 bits, each item takes 8 bytes and the mask keeps the low half:
    // 0xFFFFFFFFFFFFFFFF gives 0xFFFFFFFF.
    for (unsigned long i = 0; i < reply.items; ++i)
        values.push_back(static_cast<std::uint32_t>(items[i] & 0xFFFFFFFFUL));
    return values;
}

std::optional<std::string> DecodeText8(const PropertyReply& reply,
                                       std::initializer_list<Atom> types, long maxBytes) {
    if (std::find(types.begin(), types.end(), reply.type) == types.end() || !IsComplete(reply, 8) ||
        maxBytes < 0 || reply.items > static_cast<unsigned long>(maxBytes))
        return std::nullopt;
    // data may be null here, so it is not touched. The result is empty text, which differs from
    // the nullopt of an absent value.
    if (reply.items == 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(reply.data), reply.items);
}

// The instance name comes first, then the class, each ended by a NUL. For xterm and XTerm the NULs
// are at 5 and 11, so 11 - 5 - 1 = 5 characters from position 6 give XTerm.
std::string ClassNameOf(std::string_view wmClass) {
    const auto instanceEnd = wmClass.find('\0');
    if (instanceEnd == std::string_view::npos)
        return {};
    // Without this second NUL the class runs to the end of the value.
    const auto classEnd = wmClass.find('\0', instanceEnd + 1);
    return std::string(wmClass.substr(instanceEnd + 1, classEnd == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : classEnd - instanceEnd - 1));
}

} // namespace vellmark::x11

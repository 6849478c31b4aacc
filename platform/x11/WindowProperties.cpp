// SPDX-License-Identifier: MIT
#include "platform/x11/WindowProperties.h"

#include "platform/x11/PropertyValues.h"

#include <algorithm>
#include <cstring>

namespace vellmark::x11 {

namespace {

// A property's value as fetched, held in the shape the checks take: format
// 32 items widened to longs.
struct RawProperty {
    XcbReply<xcb_get_property_reply_t> reply;
    std::vector<unsigned long> longs;

    PropertyReply View() const {
        PropertyReply view;
        view.type = reply->type;
        view.format = reply->format;
        view.bytesAfter = reply->bytes_after;
        const auto bytes =
            static_cast<unsigned long>(std::max(0, xcb_get_property_value_length(reply.get())));
        // No more items than the reply holds, whatever its count says.
        const unsigned long unit = reply->format == 32 ? 4 : reply->format == 16 ? 2 : 1;
        view.items = std::min<unsigned long>(reply->value_len, bytes / unit);
        view.data = reply->format == 32
                        ? reinterpret_cast<const unsigned char*>(longs.data())
                        : static_cast<const unsigned char*>(xcb_get_property_value(reply.get()));
        return view;
    }
};

// Fetches up to maxLength 32-bit units of the property; nothing on error,
// when the property does not exist, or when the server does not answer.
std::optional<RawProperty> ReadRaw(ServerReplies& replies, xcb_window_t window, xcb_atom_t property,
                                   long maxLength) {
    const auto cookie =
        xcb_get_property(replies.Connection(), 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         static_cast<std::uint32_t>(std::max(0L, maxLength)));
    RawProperty raw{replies.Collect(cookie, xcb_get_property_reply), {}};
    if (!raw.reply || raw.reply->type == XCB_NONE)
        return std::nullopt;
    if (raw.reply->format == 32) {
        const auto bytes =
            static_cast<std::size_t>(std::max(0, xcb_get_property_value_length(raw.reply.get())));
        const auto count = std::min<std::size_t>(raw.reply->value_len, bytes / 4);
        const auto* value =
            static_cast<const unsigned char*>(xcb_get_property_value(raw.reply.get()));
        raw.longs.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t item = 0;
            std::memcpy(&item, value + 4 * i, sizeof item);
            raw.longs[i] = item;
        }
    }
    return raw;
}

} // namespace

std::optional<std::uint32_t> ReadSingleValue32(ServerReplies& replies, xcb_window_t window,
                                               xcb_atom_t property, xcb_atom_t type) {
    const auto values = ReadValues32(replies, window, property, type, 1);
    if (!values || values->size() != 1)
        return std::nullopt;
    return values->front();
}

std::optional<std::vector<std::uint32_t>> ReadValues32(ServerReplies& replies, xcb_window_t window,
                                                       xcb_atom_t property, xcb_atom_t type,
                                                       long maxItems) {
    const auto raw = ReadRaw(replies, window, property, maxItems);
    if (!raw)
        return std::nullopt;
    return DecodeValues32(raw->View(), type, maxItems);
}

std::optional<std::string> ReadText8(ServerReplies& replies, xcb_window_t window,
                                     xcb_atom_t property, std::initializer_list<Atom> types,
                                     long maxBytes) {
    const auto raw = ReadRaw(replies, window, property, (maxBytes + 3) / 4);
    if (!raw)
        return std::nullopt;
    return DecodeText8(raw->View(), types, maxBytes);
}

} // namespace vellmark::x11

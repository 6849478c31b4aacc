// SPDX-License-Identifier: MIT
#include "platform/x11/WindowProperties.h"

#include "platform/x11/PropertyValues.h"
#include "platform/x11/XErrorTrap.h"
#include "platform/x11/XFreed.h"

namespace vellmark::x11 {

namespace {

// Holds the buffer that Xlib allocated together with its description. The view that ReplyOf makes
// of it is good only while this object lives.
struct RawProperty {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytesAfter = 0;
    XFreed<unsigned char> data;
};

// Fetches up to maxLength 32-bit units of the property; nothing on error
// or when the property does not exist.
std::optional<RawProperty> ReadRaw(Display* display, Window window, Atom property, long maxLength) {
    // The window belongs to another client and may vanish at any time. Without the trap the
    // resulting BadWindow would reach the handler set before, and Xlib's default one ends the
    // process.
    XErrorTrap trap(display);
    RawProperty raw;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, window, property, 0, maxLength, False, AnyPropertyType,
                           &raw.type, &raw.format, &raw.items, &raw.bytesAfter, &data);
    // Owned before the status is looked at, so the early return below releases it as well.
    raw.data.reset(data);
    // Any type was asked for, so None here means that the window has no such property. A type the
    // caller does not want passes through and is left to the decoder.
    if (status != Success || raw.type == None)
        return std::nullopt;
    return raw;
}

PropertyReply ReplyOf(const RawProperty& raw) {
    return {raw.type, raw.format, raw.items, raw.bytesAfter, raw.data.get()};
}

} // namespace

std::optional<std::uint32_t> ReadSingleValue32(Display* display, Window window, Atom property,
                                               Atom type) {
    const auto values = ReadValues32(display, window, property, type, 1);
    // A property can exist with no items at all; front() needs this check.
    if (!values || values->size() != 1)
        return std::nullopt;
    return values->front();
}

std::optional<std::vector<std::uint32_t>> ReadValues32(Display* display, Window window,
                                                       Atom property, Atom type, long maxItems) {
    // An item of format 32 fills exactly one 32-bit unit of the request, so the item limit serves
    // as the length unchanged.
    const auto raw = ReadRaw(display, window, property, maxItems);
    if (!raw)
        return std::nullopt;
    return DecodeValues32(ReplyOf(*raw), type, maxItems);
}

std::optional<std::string> ReadText8(Display* display, Window window, Atom property,
                                     std::initializer_list<Atom> types, long maxBytes) {
    // The length counts units of four bytes, so the limit is rounded up: 5 bytes ask for 2 units,
    // which may bring 8 bytes. The decoder therefore gets maxBytes again to apply the exact limit.
    const auto raw = ReadRaw(display, window, property, (maxBytes + 3) / 4);
    if (!raw)
        return std::nullopt;
    return DecodeText8(ReplyOf(*raw), types, maxBytes);
}

} // namespace vellmark::x11

#include "platform/linux/x11/WindowProperties.h"

#include "platform/linux/x11/XErrorTrap.h"
#include "platform/linux/x11/XFreed.h"

#include <algorithm>

namespace vellmark::linux_x11 {

namespace {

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
    XErrorTrap trap(display);
    RawProperty raw;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, window, property, 0, maxLength, False, AnyPropertyType,
                           &raw.type, &raw.format, &raw.items, &raw.bytesAfter, &data);
    raw.data.reset(data);
    if (status != Success || raw.type == None)
        return std::nullopt;
    return raw;
}

// The whole value of the given format within the length fetched; a longer
// value counts as absent rather than as cut short.
bool IsComplete(const RawProperty& raw, int format) {
    return raw.format == format && raw.bytesAfter == 0 && (raw.items == 0 || raw.data);
}

} // namespace

bool HasProperty(Display* display, Window window, Atom property) {
    return ReadRaw(display, window, property, 0).has_value();
}

std::optional<std::uint32_t> ReadSingleValue32(Display* display, Window window, Atom property,
                                               Atom type) {
    const auto values = ReadValues32(display, window, property, type, 1);
    if (!values || values->size() != 1)
        return std::nullopt;
    return values->front();
}

std::optional<std::vector<std::uint32_t>> ReadValues32(Display* display, Window window,
                                                       Atom property, Atom type, long maxItems) {
    const auto raw = ReadRaw(display, window, property, maxItems);
    if (!raw || raw->type != type || !IsComplete(*raw, 32))
        return std::nullopt;
    // Xlib hands format-32 items out as longs, whatever their width.
    const auto* items = reinterpret_cast<const unsigned long*>(raw->data.get());
    std::vector<std::uint32_t> values;
    values.reserve(raw->items);
    for (unsigned long i = 0; i < raw->items; ++i)
        values.push_back(static_cast<std::uint32_t>(items[i] & 0xFFFFFFFFUL));
    return values;
}

std::optional<std::string> ReadText8(Display* display, Window window, Atom property,
                                     std::initializer_list<Atom> types, long maxBytes) {
    const auto raw = ReadRaw(display, window, property, (maxBytes + 3) / 4);
    if (!raw || std::find(types.begin(), types.end(), raw->type) == types.end() ||
        !IsComplete(*raw, 8) || raw->items > static_cast<unsigned long>(maxBytes))
        return std::nullopt;
    if (raw->items == 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(raw->data.get()), raw->items);
}

} // namespace vellmark::linux_x11

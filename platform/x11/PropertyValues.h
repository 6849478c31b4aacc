// SPDX-License-Identifier: MIT
// The checks and conversions of a window property's value once the server
// has answered, apart from the Xlib calls that fetch it: what any client
// may have set to anything is taken only when its type, format and length
// are the ones asked for. Only the Xlib headers' types are needed here.
#pragma once

#include <X11/X.h>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::x11 {

// A reply of XGetWindowProperty. data holds items units of the format:
// bytes for 8, shorts for 16, longs for 32 (Xlib's width, not 32 bits).
struct PropertyReply {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytesAfter = 0;
    const unsigned char* data = nullptr;
};

// The format-32 items of a reply of the given type, at most maxItems of
// them and nothing cut short; empty otherwise.
std::optional<std::vector<std::uint32_t>> DecodeValues32(const PropertyReply& reply, Atom type,
                                                         long maxItems);

// The bytes of a format-8 reply of one of the given types, at most maxBytes
// and nothing cut short; empty otherwise.
std::optional<std::string> DecodeText8(const PropertyReply& reply,
                                       std::initializer_list<Atom> types, long maxBytes);

// The class name of a WM_CLASS value: instance name, NUL, class name, NUL,
// where the last NUL may be missing. Empty when there is no first NUL.
std::string ClassNameOf(std::string_view wmClass);

} // namespace vellmark::x11

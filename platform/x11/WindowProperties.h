// SPDX-License-Identifier: MIT
// Reading window properties that any client may have set to anything: a
// value of the wrong type, format or length counts as absent.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace vellmark::x11 {

// A format-32 property of the given type with exactly one item.
std::optional<std::uint32_t> ReadSingleValue32(Display* display, Window window, Atom property,
                                               Atom type);

// A format-32 property of the given type with at most maxItems items.
std::optional<std::vector<std::uint32_t>> ReadValues32(Display* display, Window window,
                                                       Atom property, Atom type, long maxItems);

// A format-8 property of one of the given types with at most maxBytes bytes.
std::optional<std::string> ReadText8(Display* display, Window window, Atom property,
                                     std::initializer_list<Atom> types, long maxBytes);

} // namespace vellmark::x11

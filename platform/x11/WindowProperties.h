// SPDX-License-Identifier: MIT
// Reading window properties that any client may have set to anything: a
// value of the wrong type, format or length counts as absent, and so does
// one the server does not give in time.
#pragma once

#include "platform/x11/ServerReplies.h"

#include <X11/X.h>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xproto.h>

namespace vellmark::x11 {

// A format-32 property of the given type with exactly one item.
std::optional<std::uint32_t> ReadSingleValue32(ServerReplies& replies, xcb_window_t window,
                                               xcb_atom_t property, xcb_atom_t type);

// A format-32 property of the given type with at most maxItems items.
std::optional<std::vector<std::uint32_t>> ReadValues32(ServerReplies& replies, xcb_window_t window,
                                                       xcb_atom_t property, xcb_atom_t type,
                                                       long maxItems);

// A format-8 property of one of the given types with at most maxBytes bytes.
std::optional<std::string> ReadText8(ServerReplies& replies, xcb_window_t window,
                                     xcb_atom_t property, std::initializer_list<Atom> types,
                                     long maxBytes);

} // namespace vellmark::x11

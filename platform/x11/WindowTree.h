// SPDX-License-Identifier: MIT
// The top-level windows of a display and the client windows inside them,
// asked of the server many at a time: the cost is a few round trips
// however many windows there are. A server that does not answer in time
// gives what it answered so far.
#pragma once

#include "platform/x11/ServerReplies.h"

#include <span>
#include <vector>
#include <xcb/xcb.h>

namespace vellmark::x11 {

// The root windows' children, asked without waiting for the answers.
std::vector<xcb_query_tree_cookie_t> AskTopLevelWindows(ServerReplies& replies);
// The children of the root windows of every screen, top of the stack first.
std::vector<xcb_window_t> CollectTopLevelWindows(ServerReplies& replies,
                                                 std::span<const xcb_query_tree_cookie_t> asked);

// For each top-level window, the window that a client made and that a
// window manager may have framed: the top-level itself or the nearest
// descendant with WM_STATE; the top-level when there is none. The search
// goes a few levels deep and looks at a bounded number of windows under
// each top-level, whatever a client builds. A top-level without children
// costs one request, and the requests of all top-levels go together.
std::vector<xcb_window_t> ClientWindowsOf(ServerReplies& replies,
                                          std::span<const xcb_window_t> topLevels,
                                          xcb_atom_t wmState);

} // namespace vellmark::x11

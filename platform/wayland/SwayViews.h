// SPDX-License-Identifier: MIT
// The windows (views) in sway's layout tree, as its get_tree reply gives
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::wayland {

struct SwayView {
    std::int64_t conId = 0;
    // The PID of the view's client as the compositor reports it; 0 when
    // it reports none.
    std::int32_t pid = 0;
    // Drawn through Wayland itself, not through XWayland.
    bool waylandNative = false;
    bool visible = false;
    std::string appId;
};

// Every view of the tree, tiled, floating and on the scratchpad, in the
// tree's order. Nothing when the reply is not a tree; nodes with fields of
// the wrong type count as having none of them.
std::optional<std::vector<SwayView>> ViewsOfTree(std::string_view getTreeReply);

} // namespace vellmark::wayland

// SPDX-License-Identifier: MIT
// The listening socket of the Wayland compositor that this program's
// environment names.
#pragma once

#include <optional>
#include <string>

namespace vellmark::wayland {

// $WAYLAND_DISPLAY when it is an absolute path, else that name in
// $XDG_RUNTIME_DIR; nothing when WAYLAND_DISPLAY is unset or empty, or a
// relative name has no runtime folder to be in.
std::optional<std::string> CompositorSocketPath();

// Whether a compositor listens there: a connection is made and closed at
// once, before any message.
bool CompositorListens(const std::string& path);

} // namespace vellmark::wayland

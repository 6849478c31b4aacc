// SPDX-License-Identifier: MIT
// How a local X server names its listening socket: /tmp/.X11-unix/X and
// the display number, as a path or as the abstract name of that text.
#pragma once

#include <optional>
#include <string_view>

namespace vellmark::x11 {

// The display number's digits of such a name; nothing for another name.
inline std::optional<std::string_view> DisplayNumberOfListener(std::string_view name) {
    if (name.starts_with('@'))
        name.remove_prefix(1);
    constexpr std::string_view folder = "/tmp/.X11-unix/X";
    if (!name.starts_with(folder) || name.size() == folder.size())
        return std::nullopt;
    const std::string_view number = name.substr(folder.size());
    if (number.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return number;
}

} // namespace vellmark::x11

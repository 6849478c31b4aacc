// SPDX-License-Identifier: MIT
// Hexadecimal text of handles and masks for the simulated system's call log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vellmark::sim {

inline std::string Hex(std::uintptr_t value) {
    char text[2 + 2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "0x%jx", static_cast<std::uintmax_t>(value));
    return text;
}

} // namespace vellmark::sim

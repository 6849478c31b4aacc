// SPDX-License-Identifier: MIT
// The "needed" byte count of an enumeration, as the seam reports it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace vellmark::linux_backend {

// count entries of entrySize bytes, capped at what 32 bits hold.
inline std::uint32_t NeededBytes(std::size_t count, std::size_t entrySize) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * entrySize;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace vellmark::linux_backend

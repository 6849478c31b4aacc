// SPDX-License-Identifier: MIT
// The process IDs that /proc lists (thread-group leaders only).
#pragma once

#include <cstdint>
#include <vector>

namespace vellmark::linux_backend {

// Fills ids (reusing its capacity); false with errno when /proc cannot be
// read.
bool ListProcessIds(std::vector<std::int32_t>& ids);

} // namespace vellmark::linux_backend

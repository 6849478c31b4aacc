// SPDX-License-Identifier: MIT
// The calling thread's last system error, as a failed seam call leaves it.
#pragma once

#include <cstdint>

namespace vellmark {

std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);

} // namespace vellmark

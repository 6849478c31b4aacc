// SPDX-License-Identifier: MIT
// The computer icon as shapes rather than pixels, drawn at any size.
#pragma once

#include <cstdint>
#include <vector>

namespace vellmark {

// The designed computer drawn at size × size pixels (0xAARRGGBB, row by
// row, transparent pixels 0): the 32-pixel design's boxes at the size, their
// edges on whole pixels, outlines and bevels a pixel wide for every 64
// pixels of the size (at least one), and the pulse trace as a smooth line.
// Empty for a size below 1.
std::vector<std::uint32_t> DrawnComputerIcon(int size);

} // namespace vellmark

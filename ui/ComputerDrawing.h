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

// The computer icon at any size as the program's icon files hold it, row
// by row: 16 and 32 exactly as designed (IconPixels); a larger size drawn
// (DrawnComputerIcon); a smaller one takes for each pixel the 16 design's
// pixel that covers it. Empty for a size below 1. Apart from the designed
// pixels, so that the program, which shows only those, links no drawing.
std::vector<std::uint32_t> ComputerIconPixels(int size);

} // namespace vellmark

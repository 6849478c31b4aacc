// SPDX-License-Identifier: MIT
// The designed pictures: a desktop computer whose black screen carries a
// bright-green pulse trace, on a grey system unit with a drive slot and two
// green lamps, drawn in the 16 standard colours.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vellmark {

// 0xRRGGBB of standard colour 0..15 (black, maroon, green, olive, navy,
// purple, teal, silver, grey, red, lime, yellow, blue, fuchsia, aqua,
// white); 0 for any other index.
std::uint32_t StandardColour(int index);

// The computer icon as rows of palette indexes, 16 or 32 pixels square
// (any size but 16 gives 32). The main window uses both sizes; the "End
// Program" dialog's designed picture is the 32 one.
std::span<const std::string_view> ComputerIcon(int size);

// The rows as 0xAARRGGBB pixels, row by row; transparent pixels are 0.
std::vector<std::uint32_t> IconPixels(std::span<const std::string_view> rows);

} // namespace vellmark

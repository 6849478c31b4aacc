// SPDX-License-Identifier: MIT
// Images as PNG files: the program's large icon inside its icon file, the
// desktops' icon files, the tests' screenshots.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vellmark {

// The bytes of a PNG file of 8-bit colours with alpha. pixels: width ×
// height 0xAARRGGBB values, top row first, alpha not premultiplied. Empty
// when the sizes are not positive or do not match the pixels.
std::vector<std::uint8_t> PngFile(int width, int height, std::span<const std::uint32_t> pixels);

} // namespace vellmark

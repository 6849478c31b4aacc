// SPDX-License-Identifier: MIT
// The designed computer icon as the bytes of an icon file (.ico): the form
// that a program's icon resource is made from.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vellmark {

// An icon file holding the computer icon in each of the sizes (1 to 256
// pixels, ComputerIconPixels), in the order given: 32-bit bitmaps with
// their transparency mask, and 256 as a PNG image.
std::vector<std::uint8_t> ComputerIconFile(std::span<const int> sizes);

} // namespace vellmark

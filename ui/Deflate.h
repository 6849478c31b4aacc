// SPDX-License-Identifier: MIT
// Compression for the PNG images the build writes (the icons): a zlib
// stream of one deflate block with the fixed codes, repeats found in the
// last 32 KB. Plain and small; the icons' flat fills shrink many times over.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vellmark {

// The data as a zlib stream: header, compressed data, Adler-32.
std::vector<std::uint8_t> ZlibStream(std::span<const std::uint8_t> data);

} // namespace vellmark

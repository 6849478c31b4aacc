// SPDX-License-Identifier: MIT
// The program's icon file, made from the designed pixels.
#include "ui/IconFile.h"

#include "ui/DesignedIcons.h"

#include <gtest/gtest.h>
#include <iterator>

namespace vellmark {
namespace {

// Checks the icon in two steps: first the scaled pixels against a separate calculation from the
// designs, then the bytes of the icon file against those pixels. The file is walked as a 6-byte
// header, a 16-byte entry for each size, and the images, each with a 40-byte bitmap header,
// colours and a one-bit mask. The second test takes ComputerIconPixels as its reference, so a
// failure in the first should be settled before it.
std::uint32_t Little32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // The top byte is cast before the shift because the bytes are promoted to int, where 0xFF <<
    // 24 does not fit. The bytes 00 FF 00 FF give 0xFF00FF00.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t Little16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The designed pixel that covers (x, y) at a size: the 32 design for a
// multiple of 32, else the 16 design, scaled without blending.
std::uint32_t DesignedPixel(int size, int x, int y) {
    // 32 and 256 take the 32 design; 16, 24 and 48 take the 16 one.
    const int design = size % 32 == 0 ? 32 : 16;
    const std::vector<std::uint32_t> designed = IconPixels(ComputerIcon(design));
    // Multiplies before dividing so that the whole-number division rounds down only once. At size
    // 24 the positions 0 to 5 map to 0, 0, 1, 2, 2, 3.
    const auto scaled = [&](int at) { return at * design / size; };
    return designed[static_cast<std::size_t>(scaled(y) * design + scaled(x))];
}

TEST(IconPixels, EachSizeRepeatsTheDesignsPixelsOrTakesTheNearest) {
    for (const int size : {16, 24, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint32_t> pixels = ComputerIconPixels(size);
        // Asserted first because the loops index up to the last pixel.
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size * size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(pixels[static_cast<std::size_t>(y * size + x)], DesignedPixel(size, x, y))
                    << x << "," << y;
    }
    // A block of the 48 one is one pixel of the 16 design, three by three.
    const std::vector<std::uint32_t> small = IconPixels(ComputerIcon(16));
    const std::vector<std::uint32_t> large = ComputerIconPixels(48);
    // The last pixel: 47 * 16 / 48 is 15 in both directions.
    EXPECT_EQ(large[static_cast<std::size_t>(47 * 48 + 47)], small[15 * 16 + 15]);
    // Row 3 and column 5 both scale to 1, being in the second block of three each way.
    EXPECT_EQ(large[static_cast<std::size_t>(3 * 48 + 5)], small[1 * 16 + 1]);
    // A size of 0 gives no pixels.
    EXPECT_TRUE(ComputerIconPixels(0).empty());
}

TEST(IconFile, HoldsEachSizeWithItsColoursAndMaskBottomUp) {
    constexpr int kSizes[] = {16, 24, 32, 48, 256};
    constexpr std::size_t kCount = std::size(kSizes);
    const std::vector<std::uint8_t> file = ComputerIconFile(kSizes);
    // The header and all entries must be present before they are read: 6 + 5 * 16 = 86 bytes.
    ASSERT_GE(file.size(), 6u + kCount * 16);
    EXPECT_EQ(Little16(file, 0), 0);
    EXPECT_EQ(Little16(file, 2), 1); // an icon
    ASSERT_EQ(Little16(file, 4), kCount);

    // The first image starts right after the entries, and each later one where the last ended, so
    // a gap or an overlap shows up as a wrong offset.
    std::size_t expectedOffset = 6 + kCount * 16;
    for (std::size_t entry = 0; entry < kCount; ++entry) {
        const int side = kSizes[entry];
        SCOPED_TRACE(side);
        const std::size_t at = 6 + 16 * entry;
        EXPECT_EQ(file[at], side % 256) << "0 stands for 256";
        EXPECT_EQ(file[at + 1], side % 256);
        EXPECT_EQ(Little16(file, at + 6), 32); // bits a pixel
        const std::uint32_t size = Little32(file, at + 8);
        const std::uint32_t offset = Little32(file, at + 12);
        // Mask rows hold one bit a pixel and are padded to whole 32-bit units: 16 and 24 pixels
        // take 4 bytes, 48 take 8 and 256 take 32.
        const std::uint32_t maskStride = (side + 31) / 32 * 4;
        // At 16 pixels this is 40 + 1024 + 64 = 1128 bytes.
        EXPECT_EQ(size, 40 + side * side * 4 + maskStride * side);
        EXPECT_EQ(offset, expectedOffset);
        expectedOffset += size;
        // Guards the reads below, which go up to the end of this image.
        ASSERT_LE(offset + size, file.size());

        // The bitmap header gives twice the height: colours and mask.
        EXPECT_EQ(Little32(file, offset + 4), static_cast<std::uint32_t>(side));
        EXPECT_EQ(Little32(file, offset + 8), static_cast<std::uint32_t>(2 * side));

        const std::vector<std::uint32_t> pixels = ComputerIconPixels(side);
        const std::size_t colours = offset + 40;
        // The mask follows the colours directly; a row of 32-bit pixels needs no padding.
        const std::size_t mask = colours + static_cast<std::size_t>(side * side * 4);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const std::uint32_t pixel = pixels[static_cast<std::size_t>(y * side + x)];
                // The file's rows run from the bottom up.
                const auto row = static_cast<std::size_t>(side - 1 - y);
                ASSERT_EQ(Little32(file, colours + (row * side + x) * 4), pixel) << x << "," << y;
                // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1 under
                // 0x80 >> 2 = 0x20. A set bit means transparent.
                const bool transparent =
                    (file[mask + row * maskStride + x / 8] & (0x80 >> (x % 8))) != 0;
                // The mask must agree with the alpha byte: set exactly where alpha is 0, so a
                // partly opaque pixel counts as drawn.
                ASSERT_EQ(transparent, (pixel >> 24) == 0) << x << "," << y;
            }
    }
    // The last image ends the file, with nothing after it.
    EXPECT_EQ(expectedOffset, file.size());
}

} // namespace
} // namespace vellmark

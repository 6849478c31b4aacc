// SPDX-License-Identifier: MIT
// The program's icon file, made from the designed pixels.
#include "ui/IconFile.h"

#include "ui/ComputerDrawing.h"
#include "ui/DesignedIcons.h"

#include <algorithm>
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

std::uint32_t Big32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
           bytes[at + 3];
}

constexpr std::uint32_t kClear = 0, kBlack = 0xFF000000u, kSilver = 0xFFC0C0C0u,
                        kLime = 0xFF00FF00u;

TEST(IconPixels, SixteenAndThirtyTwoAreTheDesignsSmallerSizesTakeItsNearestPixels) {
    for (const int size : {16, 32}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ComputerIconPixels(size), IconPixels(ComputerIcon(size)));
    }
    // 24 takes for each pixel the 16 design's pixel that covers it.
    const std::vector<std::uint32_t> small = IconPixels(ComputerIcon(16));
    const std::vector<std::uint32_t> pixels = ComputerIconPixels(24);
    ASSERT_EQ(pixels.size(), 24u * 24u);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(pixels[static_cast<std::size_t>(y * 24 + x)],
                      small[static_cast<std::size_t>(y * 16 / 24 * 16 + x * 16 / 24)])
                << x << "," << y;
    EXPECT_TRUE(ComputerIconPixels(0).empty());
}

// The larger sizes are drawn at their own size: each part of the design
// where the design has it, edges on whole pixels, the pulse trace smooth.
TEST(IconPixels, LargerSizesAreDrawnAtTheirOwnSize) {
    // Places in the 32 design's pixels and what is there.
    struct Landmark {
        double x, y;
        std::uint32_t colour;
        const char* what;
    };
    constexpr Landmark kLandmarks[] = {
        {0.5, 0.5, kClear, "the top left corner"},
        {31.5, 31.5, kClear, "the bottom right corner"},
        {5, 21, kClear, "beside the neck"},
        {9, 7, kBlack, "the screen above the trace"},
        {22, 14, kBlack, "the screen below the trace"},
        {10, 11.5, kLime, "the trace's flat line"},
        {16, 18, kSilver, "the monitor's face below the screen"},
        {16, 21, kSilver, "the neck"},
        {10, 28, kSilver, "the system unit's face"},
        {10, 25.5, kBlack, "the drive slot"},
        {24, 26, kLime, "the first lamp"},
        {27, 26, kLime, "the second lamp"},
    };
    for (const int size : {48, 64, 100, 256}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint32_t> pixels = ComputerIconPixels(size);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size * size));
        const auto at = [&](double designed) { return static_cast<int>(designed * size / 32); };
        for (const Landmark& landmark : kLandmarks)
            EXPECT_EQ(pixels[static_cast<std::size_t>(at(landmark.y) * size + at(landmark.x))],
                      landmark.colour)
                << landmark.what;

        // Every pixel is clear, a standard colour, or on the trace's edge a
        // mix of the lime trace and the black screen; nothing is half clear.
        int edge = 0;
        for (const std::uint32_t pixel : pixels) {
            const bool standard = pixel == kClear || [&] {
                for (int index = 0; index < 16; ++index)
                    if (pixel == (0xFF000000u | StandardColour(index)))
                        return true;
                return false;
            }();
            if (standard)
                continue;
            ++edge;
            ASSERT_EQ(pixel & 0xFFFF00FFu, kBlack) << std::hex << pixel;
        }
        EXPECT_GT(edge, size / 4) << "the trace has smooth edges";
    }

    // Not the 32 design enlarged: the 256 one has finer lines than 8 pixels.
    const std::vector<std::uint32_t> drawn = ComputerIconPixels(256);
    const std::vector<std::uint32_t> designed = IconPixels(ComputerIcon(32));
    int differ = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            differ += drawn[static_cast<std::size_t>(y * 256 + x)] !=
                      designed[static_cast<std::size_t>(y / 8 * 32 + x / 8)];
    EXPECT_GT(differ, 256 * 8);
}

TEST(IconFile, ListsEachSizeOnceWithBitmapsAndTheLargestAsPng) {
    constexpr int kSizes[] = {16, 24, 32, 48, 256};
    constexpr std::size_t kCount = std::size(kSizes);
    const std::vector<std::uint8_t> file = ComputerIconFile(kSizes);
    ASSERT_GE(file.size(), 6u + kCount * 16);
    EXPECT_EQ(Little16(file, 0), 0);
    EXPECT_EQ(Little16(file, 2), 1); // an icon
    ASSERT_EQ(Little16(file, 4), kCount);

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
        const std::uint32_t maskStride = (side + 31) / 32 * 4;
        const std::uint32_t bitmapSize = 40 + side * side * 4 + maskStride * side;
        EXPECT_EQ(offset, expectedOffset);
        expectedOffset += size;
        ASSERT_LE(offset + size, file.size());

        if (side == 256) {
            // A PNG file of its own: the signature, then the header chunk
            // with the size, 8-bit colours with alpha.
            constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            ASSERT_GE(size, 8u + 25u);
            EXPECT_TRUE(
                std::equal(std::begin(kSignature), std::end(kSignature), file.begin() + offset));
            EXPECT_EQ(Big32(file, offset + 12), 0x49484452u); // IHDR
            EXPECT_EQ(Big32(file, offset + 16), 256u);
            EXPECT_EQ(Big32(file, offset + 20), 256u);
            EXPECT_EQ(file[offset + 24], 8);
            EXPECT_EQ(file[offset + 25], 6);
            EXPECT_LT(size, bitmapSize / 16) << "compressed";
            continue;
        }

        EXPECT_EQ(size, bitmapSize);
        // The bitmap header gives twice the height: colours and mask.
        EXPECT_EQ(Little32(file, offset + 4), static_cast<std::uint32_t>(side));
        EXPECT_EQ(Little32(file, offset + 8), static_cast<std::uint32_t>(2 * side));

        // 16 and 32 are the design itself, pixel for pixel.
        const std::vector<std::uint32_t> pixels =
            side == 16 || side == 32 ? IconPixels(ComputerIcon(side)) : ComputerIconPixels(side);
        const std::size_t colours = offset + 40;
        const std::size_t mask = colours + static_cast<std::size_t>(side * side * 4);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const std::uint32_t pixel = pixels[static_cast<std::size_t>(y * side + x)];
                // The file's rows run from the bottom up.
                const auto row = static_cast<std::size_t>(side - 1 - y);
                ASSERT_EQ(Little32(file, colours + (row * side + x) * 4), pixel) << x << "," << y;
                const bool transparent =
                    (file[mask + row * maskStride + x / 8] & (0x80 >> (x % 8))) != 0;
                ASSERT_EQ(transparent, (pixel >> 24) == 0) << x << "," << y;
            }
    }
    EXPECT_EQ(expectedOffset, file.size());
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
#include "ui/IconFile.h"

#include "ui/ComputerDrawing.h"
#include "ui/PngFile.h"

namespace vellmark {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// One image as an icon resource holds it: a bitmap header of twice the
// height (colours and mask), the colours bottom row first, then the mask,
// each mask row padded to 32 bits; a set mask bit is transparent.
std::vector<std::uint8_t> BitmapImage(int size, const std::vector<std::uint32_t>& pixels) {
    const auto side = static_cast<std::uint32_t>(size);
    std::vector<std::uint8_t> image;
    Put32(image, 40);
    Put32(image, side);
    Put32(image, side * 2);
    Put16(image, 1);
    Put16(image, 32);
    for (int field = 0; field < 6; ++field)
        Put32(image, 0);
    for (std::uint32_t y = side; y-- > 0;)
        for (std::uint32_t x = 0; x < side; ++x)
            Put32(image, pixels[y * side + x]);
    const std::uint32_t maskStride = (side + 31) / 32 * 4;
    for (std::uint32_t y = side; y-- > 0;) {
        std::vector<std::uint8_t> mask(maskStride, 0);
        for (std::uint32_t x = 0; x < side; ++x)
            if ((pixels[y * side + x] >> 24) == 0)
                mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        image.insert(image.end(), mask.begin(), mask.end());
    }
    return image;
}

// The largest size is held as a PNG file, which Windows reads in icons
// since Vista, at a fraction of the bitmap's bytes; the smaller ones stay
// bitmaps, which every reader of icons knows.
std::vector<std::uint8_t> IconImage(int size) {
    const std::vector<std::uint32_t> pixels = ComputerIconPixels(size);
    if (size >= 256)
        return PngFile(size, size, pixels);
    return BitmapImage(size, pixels);
}

} // namespace

std::vector<std::uint8_t> ComputerIconFile(std::span<const int> sizes) {
    std::vector<std::vector<std::uint8_t>> images;
    for (const int size : sizes)
        images.push_back(IconImage(size));

    std::vector<std::uint8_t> file;
    Put16(file, 0);
    Put16(file, 1); // an icon, not a cursor
    Put16(file, static_cast<std::uint32_t>(images.size()));
    auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The directory's byte says 0 for 256.
        const auto side = static_cast<std::uint8_t>(sizes[i] & 0xFF);
        file.push_back(side);
        file.push_back(side);
        file.push_back(0); // no palette
        file.push_back(0);
        Put16(file, 1);
        Put16(file, 32);
        Put32(file, static_cast<std::uint32_t>(images[i].size()));
        Put32(file, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());
    return file;
}

} // namespace vellmark

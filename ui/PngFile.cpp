// SPDX-License-Identifier: MIT
#include "ui/PngFile.h"

#include "ui/Deflate.h"

namespace vellmark {

namespace {

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Length, type, data, and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
              std::span<const std::uint8_t> data) {
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(std::span(out).subspan(typeAt)));
}

// Each row as the difference from the row above (PNG's "Up" filter): the
// rows of an icon repeat one another, so most bytes become zeros.
std::vector<std::uint8_t> FilteredRows(std::size_t width, std::size_t height,
                                       std::span<const std::uint32_t> pixels) {
    std::vector<std::uint8_t> rows;
    rows.reserve(height * (1 + 4 * width));
    for (std::size_t y = 0; y < height; ++y) {
        rows.push_back(2);
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[y * width + x];
            const std::uint32_t above = y > 0 ? pixels[(y - 1) * width + x] : 0;
            for (const int shift : {16, 8, 0, 24}) // red, green, blue, alpha
                rows.push_back(static_cast<std::uint8_t>((pixel >> shift) - (above >> shift)));
        }
    }
    return rows;
}

} // namespace

std::vector<std::uint8_t> PngFile(int width, int height, std::span<const std::uint32_t> pixels) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    std::vector<std::uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(width));
    PutBig32(header, static_cast<std::uint32_t>(height));
    // 8 bits a sample, colours with alpha, deflate, adaptive filters, not
    // interlaced.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT",
             ZlibStream(FilteredRows(static_cast<std::size_t>(width),
                                     static_cast<std::size_t>(height), pixels)));
    PutChunk(file, "IEND", {});
    return file;
}

} // namespace vellmark

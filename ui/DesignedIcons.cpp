// SPDX-License-Identifier: MIT
#include "ui/DesignedIcons.h"

namespace vellmark {

namespace {

// One character a pixel: a hexadecimal digit is an index into the 16
// standard colours, '.' is transparent.
constexpr std::string_view kComputer32[] = {
    "................................", "...00000000000000000000000000...",
    "...0FFFFFFFFFFFFFFFFFFFFFFF70...", "...0F888888888888888888888880...",
    "...0F800000000000000000000F80...", "...0F8000000000A0000000000F80...",
    "...0F8000000000A0000000000F80...", "...0F800000000AA0000000000F80...",
    "...0F800000000A0A000000000F80...", "...0F800000000A0A000000000F80...",
    "...0F80000000A00A000000000F80...", "...0F80AAAAAAA00A0AAAAAAA0F80...",
    "...0F800000000000AA0000000F80...", "...0F800000000000A00000000F80...",
    "...0F800000000000A00000000F80...", "...0F800000000000000000000F80...",
    "...0F8FFFFFFFFFFFFFFFFFFFFF80...", "...0F777777777777777777777780...",
    "...07888888888888888888888880...", "...00000000000000000000000000...",
    "............87777778............", "............88888888............",
    ".000000000000000000000000000000.", ".0FFFFFFFFFFFFFFFFFFFFFFFFFFF70.",
    ".0F7777777777777777777777777780.", ".0F70000000000000777777AA7AA780.",
    ".0F7FFFFFFFFFFFFF777777AA7AA780.", ".0F7777777777777777777777777780.",
    ".0F7777777777777777777777777780.", ".078888888888888888888888888880.",
    ".000000000000000000000000000000.", "................................"};

// The index arithmetic in ComputerIconPixels needs exactly 16 rows of 16 characters here; a short
// row would shift every pixel after it.
constexpr std::string_view kComputer16[] = {
    ".00000000000000.", ".07777777777770.", ".07000000000070.", ".070000A0000070.",
    ".070000A0000070.", ".07000AA0000070.", ".07AAAA0AAAAA70.", ".0700000AA00070.",
    ".0700000A000070.", ".07777777777770.", ".00000000000000.", "......8888......",
    "0000000000000000", "0700000077777770", "07777777777A7A70", "0000000000000000"};

// The position is the digit used in the drawings, so the order must not change: 'A' is index 10,
// 0x00FF00, the green of the trace.
constexpr std::uint32_t kStandardColours[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Maps '0'..'9' to 0..9 and 'A'..'F' to 10..15. Anything else, '.' and lowercase letters included,
// gives -1, which IconPixels turns into a transparent pixel.
int PaletteIndex(char pixel) {
    if (pixel >= '0' && pixel <= '9')
        return pixel - '0';
    if (pixel >= 'A' && pixel <= 'F')
        return pixel - 'A' + 10;
    return -1;
}

} // namespace

std::uint32_t StandardColour(int index) {
    return index >= 0 && index < 16 ? kStandardColours[index] : 0;
}

// The span refers to a constant array that lives as long as the program, so callers may keep it.
std::span<const std::string_view> ComputerIcon(int size) {
    if (size == 16)
        return kComputer16;
    return kComputer32;
}

std::vector<std::uint32_t> IconPixels(std::span<const std::string_view> rows) {
    std::vector<std::uint32_t> pixels;
    for (const std::string_view row : rows)
        for (const char pixel : row) {
            const int index = PaletteIndex(pixel);
            // The alpha byte tells black from transparent: '0' becomes 0xFF000000, while '.'
            // becomes 0. The index test comes first because -1 must not reach the table.
            pixels.push_back(index < 0 ? 0 : 0xFF000000u | kStandardColours[index]);
        }
    return pixels;
}

} // namespace vellmark

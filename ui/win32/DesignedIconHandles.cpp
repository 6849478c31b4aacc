// SPDX-License-Identifier: MIT
#include "ui/win32/DesignedIconHandles.h"

#include "ui/DesignedIcons.h"

#include <cstring>
#include <vector>

namespace vellmark::win32_ui {

UniqueIcon ComputerIconHandle(int size) {
    const auto rows = ComputerIcon(size);
    const int side = static_cast<int>(rows.size());
    const std::vector<std::uint32_t> pixels = IconPixels(rows);

    // The colours with their alpha, top row first.
    void* bits = nullptr;
    const UniqueBitmap colour = TopDownBitmap(side, side, bits);
    if (!colour || bits == nullptr)
        return UniqueIcon(static_cast<HICON>(nullptr));
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(std::uint32_t));

    // The mask: a set bit is a transparent pixel. Rows of a monochrome
    // bitmap are padded to 16 bits.
    const int stride = (side + 15) / 16 * 2;
    std::vector<unsigned char> mask(static_cast<std::size_t>(stride * side), 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if ((pixels[static_cast<std::size_t>(y * side + x)] >> 24) == 0)
                mask[static_cast<std::size_t>(y * stride + x / 8)] |=
                    static_cast<unsigned char>(0x80 >> (x % 8));
    const UniqueBitmap maskBitmap(::CreateBitmap(side, side, 1, 1, mask.data()));
    if (!maskBitmap)
        return UniqueIcon(static_cast<HICON>(nullptr));

    ICONINFO icon{};
    icon.fIcon = TRUE;
    icon.hbmMask = maskBitmap.get();
    icon.hbmColor = colour.get();
    return UniqueIcon(::CreateIconIndirect(&icon));
}

} // namespace vellmark::win32_ui

// SPDX-License-Identifier: MIT
#include "Png.h"

#include "ui/PngFile.h"

#include <cstdio>

namespace vellmark::win32_ui_test {

bool WritePng(const std::wstring& path, int width, int height,
              const std::vector<std::uint32_t>& pixels) {
    // A screenshot is opaque: the colours' top byte is not alpha.
    std::vector<std::uint32_t> opaque(pixels);
    for (std::uint32_t& pixel : opaque)
        pixel |= 0xFF000000u;
    const std::vector<std::uint8_t> file = PngFile(width, height, opaque);
    if (file.empty())
        return false;
    std::FILE* out = ::_wfopen(path.c_str(), L"wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

} // namespace vellmark::win32_ui_test

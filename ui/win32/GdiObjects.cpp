// SPDX-License-Identifier: MIT
#include "ui/win32/GdiObjects.h"

namespace vellmark::win32_ui {

// Makes a bitmap and a font inside owners that delete them, and hands a font to a window's
// children. The pixels that TopDownBitmap points to belong to the bitmap and last only as long as
// its owner.
UniqueBitmap TopDownBitmap(int width, int height, void*& bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // negative: the top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bits = nullptr;
    return UniqueBitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
}

UniqueFont MessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    // The empty owner returned on failure makes SetFontOnChildren leave the controls' fonts alone.
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return UniqueFont(static_cast<HFONT>(nullptr));
    return UniqueFont(::CreateFontIndirectW(&metrics.lfMessageFont));
}

void SetFontOnChildren(HWND window, HFONT font) {
    if (font == nullptr)
        return;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM value) -> BOOL {
            ::SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(value), FALSE);
            // FALSE would end the enumeration after the first child.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(font));
}

} // namespace vellmark::win32_ui

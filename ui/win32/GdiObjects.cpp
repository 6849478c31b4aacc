#include "ui/win32/GdiObjects.h"

namespace vellmark::win32_ui {

UniqueFont MessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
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
            return TRUE;
        },
        reinterpret_cast<LPARAM>(font));
}

} // namespace vellmark::win32_ui

// SPDX-License-Identifier: MIT
#include "ui/win32/Twips.h"

namespace vellmark::win32_ui {

namespace {

// 0 when the screen cannot be asked; the scale then takes 96.
int ScreenDpi(int index) {
    // A null window asks for the device context of the whole screen. It is a shared resource, so
    // it is released before returning, and only if it was obtained.
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, index) : 0;
    if (screen != nullptr)
        ::ReleaseDC(nullptr, screen);
    return dpi;
}

} // namespace

TwipsScale ScreenScale() {
    // The two axes are asked separately, since a device may report different values for them.
    return TwipsScale(ScreenDpi(LOGPIXELSX), ScreenDpi(LOGPIXELSY));
}

RECT RectOf(const TwipsScale& scale, const TwipsRect& place) {
    const PixelRect pixels = scale.Pixels(place);
    return RECT{pixels.left, pixels.top, pixels.right, pixels.bottom};
}

TwipsRect TwipsOf(const TwipsScale& scale, const RECT& pixels) {
    return scale.Twips({pixels.left, pixels.top, pixels.right, pixels.bottom});
}

} // namespace vellmark::win32_ui

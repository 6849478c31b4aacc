#include "ui/win32/Twips.h"

#include <cmath>

namespace vellmark::win32_ui {

namespace {

int ScreenDpi(int index) {
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, index) : 0;
    if (screen != nullptr)
        ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

} // namespace

TwipsScale::TwipsScale() : dpiX_(ScreenDpi(LOGPIXELSX)), dpiY_(ScreenDpi(LOGPIXELSY)) {}

int TwipsScale::X(double twips) const {
    return static_cast<int>(std::lround(twips * dpiX_ / 1440));
}

int TwipsScale::Y(double twips) const {
    return static_cast<int>(std::lround(twips * dpiY_ / 1440));
}

RECT TwipsScale::Rect(const TwipsRect& place) const {
    return Rect(place.left, place.top, place.width, place.height);
}

// Edges are scaled, not sizes, so that neighbours stay flush.
RECT TwipsScale::Rect(double left, double top, double width, double height) const {
    return RECT{X(left), Y(top), X(left + width), Y(top + height)};
}

TwipsRect TwipsScale::Twips(const RECT& pixels) const {
    return {TwipsX(pixels.left), TwipsY(pixels.top), TwipsX(pixels.right - pixels.left),
            TwipsY(pixels.bottom - pixels.top)};
}

} // namespace vellmark::win32_ui

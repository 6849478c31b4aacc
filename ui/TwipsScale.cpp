// SPDX-License-Identifier: MIT
#include "ui/TwipsScale.h"

#include <cmath>

namespace vellmark {

namespace {

// Converts between twips and whole pixels, with a DPI for each axis; both pass through this check
// first, so a zero or NaN never reaches the divisions.
double UsableDpi(double dpi) {
    return dpi > 0 ? dpi : 96;
}

} // namespace

TwipsScale::TwipsScale(double dpiX, double dpiY) : dpiX_(UsableDpi(dpiX)), dpiY_(UsableDpi(dpiY)) {}

int TwipsScale::X(double twips) const {
    return static_cast<int>(std::lround(twips * dpiX_ / 1440));
}

int TwipsScale::Y(double twips) const {
    return static_cast<int>(std::lround(twips * dpiY_ / 1440));
}

PixelRect TwipsScale::Pixels(const TwipsRect& place) const {
    // At 96 DPI, left 10 and width 10 give the edges 1 and 1 (0.67 and 1.33 rounded), so a narrow
    // place can end up 0 pixels wide.
    return {X(place.left), Y(place.top), X(place.left + place.width), Y(place.top + place.height)};
}

TwipsRect TwipsScale::Twips(const PixelRect& pixels) const {
    return {TwipsX(pixels.left), TwipsY(pixels.top), TwipsX(pixels.Width()),
            TwipsY(pixels.Height())};
}

} // namespace vellmark

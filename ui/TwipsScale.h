// SPDX-License-Identifier: MIT
// Twips (1/1440 inch) to pixels and back at a given logical DPI. The
// toolkits supply the DPI of their screen and turn PixelRect into their
// own rectangle.
#pragma once

#include "ui/TwipsRect.h"

namespace vellmark {

// A rectangle in whole pixels, by its edges: right and bottom lie just
// outside it.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

class TwipsScale {
public:
    // A DPI that is not positive counts as 96.
    TwipsScale(double dpiX, double dpiY);

    int X(double twips) const;
    int Y(double twips) const;
    double TwipsX(int pixels) const { return pixels * 1440.0 / dpiX_; }
    double TwipsY(int pixels) const { return pixels * 1440.0 / dpiY_; }

    // The edges are scaled, not the sizes, so that controls whose twips
    // meet still meet in pixels.
    PixelRect Pixels(const TwipsRect& place) const;
    TwipsRect Twips(const PixelRect& pixels) const;

private:
    double dpiX_;
    double dpiY_;
};

} // namespace vellmark

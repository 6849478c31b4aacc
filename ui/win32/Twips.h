// Twips (1/1440 inch) to pixels and back, by the screen's logical DPI.
#pragma once

#include "platform/win32/WindowsApi.h"
#include "ui/MainWindowLayout.h"

namespace vellmark::win32_ui {

class TwipsScale {
public:
    // The screen's logical DPI (GetDeviceCaps LOGPIXELSX and LOGPIXELSY).
    TwipsScale();
    TwipsScale(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

    int X(double twips) const;
    int Y(double twips) const;
    RECT Rect(const TwipsRect& place) const;
    RECT Rect(double left, double top, double width, double height) const;
    TwipsRect Twips(const RECT& pixels) const;
    double TwipsX(int pixels) const { return pixels * 1440.0 / dpiX_; }
    double TwipsY(int pixels) const { return pixels * 1440.0 / dpiY_; }

private:
    int dpiX_;
    int dpiY_;
};

} // namespace vellmark::win32_ui

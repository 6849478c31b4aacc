// Twips (1/1440 inch) to pixels and back, by the logical DPI of the
// screen a widget is on.
#pragma once

#include "ui/MainWindowLayout.h"

#include <QRect>

class QWidget;

namespace vellmark {

class TwipsScale {
public:
    explicit TwipsScale(const QWidget& widget);
    TwipsScale(double dpiX, double dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

    int X(double twips) const;
    int Y(double twips) const;
    QRect Rect(const TwipsRect& place) const;
    QRect Rect(double left, double top, double width, double height) const;
    TwipsRect Twips(const QRect& pixels) const;
    double TwipsX(int pixels) const { return pixels * 1440.0 / dpiX_; }
    double TwipsY(int pixels) const { return pixels * 1440.0 / dpiY_; }

private:
    double dpiX_;
    double dpiY_;
};

} // namespace vellmark

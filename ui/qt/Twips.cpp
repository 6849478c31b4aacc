#include "ui/qt/Twips.h"

#include <QWidget>
#include <cmath>

namespace vellmark {

TwipsScale::TwipsScale(const QWidget& widget)
    : dpiX_(widget.logicalDpiX() > 0 ? widget.logicalDpiX() : 96),
      dpiY_(widget.logicalDpiY() > 0 ? widget.logicalDpiY() : 96) {}

int TwipsScale::X(double twips) const {
    return static_cast<int>(std::lround(twips * dpiX_ / 1440));
}

int TwipsScale::Y(double twips) const {
    return static_cast<int>(std::lround(twips * dpiY_ / 1440));
}

QRect TwipsScale::Rect(const TwipsRect& place) const {
    return Rect(place.left, place.top, place.width, place.height);
}

QRect TwipsScale::Rect(double left, double top, double width, double height) const {
    return QRect(X(left), Y(top), X(width), Y(height));
}

TwipsRect TwipsScale::Twips(const QRect& pixels) const {
    return {TwipsX(pixels.x()), TwipsY(pixels.y()), TwipsX(pixels.width()),
            TwipsY(pixels.height())};
}

} // namespace vellmark

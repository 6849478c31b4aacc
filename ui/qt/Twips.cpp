// SPDX-License-Identifier: MIT
#include "ui/qt/Twips.h"

#include <QWidget>

namespace vellmark {

TwipsScale ScaleOf(const QWidget& widget) {
    return TwipsScale(widget.logicalDpiX(), widget.logicalDpiY());
}

QRect QRectOf(const TwipsScale& scale, const TwipsRect& place) {
    const PixelRect pixels = scale.Pixels(place);
    return QRect(pixels.left, pixels.top, pixels.Width(), pixels.Height());
}

// The right and bottom edges are x + width and y + height, because QRect::right() is one less: x
// 10 and width 5 give 15 here, but right() is 14.
TwipsRect TwipsOf(const TwipsScale& scale, const QRect& pixels) {
    return scale.Twips(
        {pixels.x(), pixels.y(), pixels.x() + pixels.width(), pixels.y() + pixels.height()});
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
// The twips scale of the screen a widget is on, and twips places as
// QRects and back.
#pragma once

#include "ui/TwipsScale.h"

#include <QRect>

class QWidget;

namespace vellmark {

// By the widget's logical DPI.
TwipsScale ScaleOf(const QWidget& widget);
QRect QRectOf(const TwipsScale& scale, const TwipsRect& place);
TwipsRect TwipsOf(const TwipsScale& scale, const QRect& pixels);

} // namespace vellmark

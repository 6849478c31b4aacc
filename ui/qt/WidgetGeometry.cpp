/*
 * Gives the layout the places of the main window's controls in twips and moves them on request.
 * The getters convert each widget's pixel geometry, and the movers convert a twips place back to
 * pixels before setting it. All of them share one scale, built from the window in the constructor.
 */
#include "ui/qt/WidgetGeometry.h"

#include "ui/qt/TabStrip.h"

#include <QWidget>

namespace vellmark {

WidgetGeometry::WidgetGeometry(QWidget& window, vellmark::TabStrip& tabStrip, QWidget& frame,
                               QWidget& list, QWidget& button)
    : scale_(window), window_(window), tabStrip_(tabStrip), frame_(frame), list_(list),
      button_(button) {}

double WidgetGeometry::ScaleWidth() const {
    return scale_.TwipsX(window_.width());
}

double WidgetGeometry::ScaleHeight() const {
    return scale_.TwipsY(window_.height());
}

TwipsRect WidgetGeometry::TabStrip() const {
    return scale_.Twips(tabStrip_.geometry());
}

void WidgetGeometry::MoveTabStrip(const TwipsRect& place) {
    tabStrip_.setGeometry(scale_.Rect(place));
}

TwipsRect WidgetGeometry::TabClientArea() const {
    // ClientArea counts from the tab strip's corner; adding pos() gives parent coordinates, as
    // geometry() does: (2, 24) in a strip at (8, 8) becomes (10, 32).
    return scale_.Twips(tabStrip_.ClientArea().translated(tabStrip_.pos()));
}

TwipsRect WidgetGeometry::Frame() const {
    return scale_.Twips(frame_.geometry());
}

void WidgetGeometry::MoveFrame(const TwipsRect& place) {
    frame_.setGeometry(scale_.Rect(place));
}

TwipsRect WidgetGeometry::List() const {
    return scale_.Twips(list_.geometry());
}

void WidgetGeometry::MoveList(const TwipsRect& place) {
    list_.setGeometry(scale_.Rect(place));
}

TwipsRect WidgetGeometry::Button() const {
    return scale_.Twips(button_.geometry());
}

void WidgetGeometry::MoveButton(double left, double top) {
    button_.move(scale_.X(left), scale_.Y(top));
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
#include "ui/qt/MainFormWidgets.h"

#include "ui/qt/TabStrip.h"
#include "ui/qt/Twips.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

namespace vellmark {

namespace {

// Stands between the form's handlers, which reckon in twips, and the Qt widgets, which sit on
// whole pixels. The getters read a widget's present geometry and convert it, and the Move methods
// convert the other way. No place is stored here, so one read back after a move can differ by
// rounding: at 96 DPI, 100 twips become 7 pixels, which are 105 twips.
QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The class is written vellmark::TabStrip because the method TabStrip() hides its name in here.
MainFormWidgets::MainFormWidgets(QWidget& window, vellmark::TabStrip& tabStrip, QWidget& frame,
                                 QWidget& list, QWidget& button)
    : window_(window), tabStrip_(tabStrip), frame_(frame), list_(list), button_(button) {}

// The scale is read at each call: the window may have moved to a screen of
// another resolution.
double MainFormWidgets::ScaleWidth() const {
    return ScaleOf(window_).TwipsX(window_.width());
}

double MainFormWidgets::ScaleHeight() const {
    return ScaleOf(window_).TwipsY(window_.height());
}

TwipsRect MainFormWidgets::TabStrip() const {
    return TwipsOf(ScaleOf(window_), tabStrip_.geometry());
}

void MainFormWidgets::MoveTabStrip(const TwipsRect& place) {
    tabStrip_.setGeometry(QRectOf(ScaleOf(window_), place));
}

TwipsRect MainFormWidgets::TabClientArea() const {
    // The client area is relative to the tab strip; adding the strip's position puts it in the
    // same coordinates as the strip's own geometry.
    return TwipsOf(ScaleOf(window_), tabStrip_.ClientArea().translated(tabStrip_.pos()));
}

TwipsRect MainFormWidgets::Frame() const {
    return TwipsOf(ScaleOf(window_), frame_.geometry());
}

void MainFormWidgets::MoveFrame(const TwipsRect& place) {
    frame_.setGeometry(QRectOf(ScaleOf(window_), place));
}

TwipsRect MainFormWidgets::List() const {
    // The place is relative to the list's parent, which FProcMgr makes the frame, not the window.
    return TwipsOf(ScaleOf(window_), list_.geometry());
}

void MainFormWidgets::MoveList(const TwipsRect& place) {
    list_.setGeometry(QRectOf(ScaleOf(window_), place));
}

TwipsRect MainFormWidgets::Button() const {
    return TwipsOf(ScaleOf(window_), button_.geometry());
}

void MainFormWidgets::MoveButton(double left, double top) {
    const TwipsScale scale = ScaleOf(window_);
    // Only the position is converted, so the button keeps its exact size in pixels.
    button_.move(scale.X(left), scale.Y(top));
}

void MainFormWidgets::SetApplicationTitle(std::string_view title) {
    QCoreApplication::setApplicationName(ToQString(title));
}

void MainFormWidgets::BlendFrameWithForm() {
    // A child widget does not fill its background by default, so the colour set below would not
    // show without this.
    frame_.setAutoFillBackground(true);
    QPalette framePalette = frame_.palette();
    // The colour is copied now; a later change to the window's palette does not reach the frame.
    framePalette.setColor(QPalette::Window, window_.palette().color(QPalette::Window));
    frame_.setPalette(framePalette);
}

void MainFormWidgets::ShowMessage(std::string_view caption, std::string_view message) {
    QMessageBox box(QMessageBox::Warning, ToQString(caption), ToQString(message), QMessageBox::Ok,
                    &window_);
    // A program's name is shown as it is, never read as markup.
    box.setTextFormat(Qt::PlainText);
    // Returns only once the box is closed; events, timer ticks included, are still delivered
    // meanwhile.
    box.exec();
}

} // namespace vellmark

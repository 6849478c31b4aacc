// The main window's controls in twips, for the layout.
#pragma once

#include "ui/MainWindowLayout.h"
#include "ui/qt/Twips.h"

class QWidget;

namespace vellmark {

class TabStrip;

class WidgetGeometry : public MainWindowGeometry {
public:
    // Inside this class TabStrip names the method below, so the widget type has to be written
    // vellmark::TabStrip.
    WidgetGeometry(QWidget& window, vellmark::TabStrip& tabStrip, QWidget& frame, QWidget& list,
                   QWidget& button);

    double ScaleWidth() const override;
    double ScaleHeight() const override;
    TwipsRect TabStrip() const override;
    void MoveTabStrip(const TwipsRect& place) override;
    // In the same coordinates as TabStrip(), that is, those of the tab strip's parent.
    TwipsRect TabClientArea() const override;
    TwipsRect Frame() const override;
    void MoveFrame(const TwipsRect& place) override;
    TwipsRect List() const override;
    void MoveList(const TwipsRect& place) override;
    TwipsRect Button() const override;
    void MoveButton(double left, double top) override;

private:
    TwipsScale scale_;
    // The widgets are held by reference and not owned, so they must outlive this object.
    QWidget& window_;
    vellmark::TabStrip& tabStrip_;
    QWidget& frame_;
    QWidget& list_;
    QWidget& button_;
};

} // namespace vellmark

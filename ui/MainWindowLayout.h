// SPDX-License-Identifier: MIT
// The main window's layout in twips: the tab strip fills the window less a
// margin, the frame covers the tab strip's client area, and inside the
// frame the list sits above the "&End Process" button, which keeps to the
// bottom-right corner.
#pragma once

#include "ui/TwipsRect.h"

namespace vellmark {

// The controls of the main window as the layout sees them. Geometry of the
// frame's children is relative to the frame; the rest to the window's
// client area.
class MainWindowGeometry {
public:
    virtual ~MainWindowGeometry() = default;
    virtual double ScaleWidth() const = 0;
    virtual double ScaleHeight() const = 0;
    virtual TwipsRect TabStrip() const = 0;
    virtual void MoveTabStrip(const TwipsRect& place) = 0;
    // The part of the tab strip below the tabs, in window coordinates.
    virtual TwipsRect TabClientArea() const = 0;
    virtual TwipsRect Frame() const = 0;
    virtual void MoveFrame(const TwipsRect& place) = 0;
    virtual TwipsRect List() const = 0;
    virtual void MoveList(const TwipsRect& place) = 0;
    virtual TwipsRect Button() const = 0;
    // The button keeps its size.
    virtual void MoveButton(double left, double top) = 0;
};

// Lays the controls out for the window's current size. A move whose width
// or height would come out negative (a minimised or tiny window) is
// skipped, that control keeps its place, and the moves after it still run.
void LayOutMainWindow(MainWindowGeometry& window);

} // namespace vellmark

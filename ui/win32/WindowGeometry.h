// The main window's controls as the twips layout sees them.
#pragma once

#include "ui/MainWindowLayout.h"
#include "ui/win32/TabStrip.h"
#include "ui/win32/Twips.h"

namespace vellmark::win32_ui {

// Borrows the handles and the tab strip and destroys none of them, so the controls must exist
// whenever a method is called.
class WindowGeometry final : public MainWindowGeometry {
public:
    WindowGeometry(HWND window, const win32_ui::TabStrip& tabStrip, HWND frame, HWND list,
                   HWND button);

    double ScaleWidth() const override;
    double ScaleHeight() const override;
    TwipsRect TabStrip() const override;
    void MoveTabStrip(const TwipsRect& place) override;
    TwipsRect TabClientArea() const override;
    TwipsRect Frame() const override;
    void MoveFrame(const TwipsRect& place) override;
    TwipsRect List() const override;
    void MoveList(const TwipsRect& place) override;
    TwipsRect Button() const override;
    void MoveButton(double left, double top) override;

private:
    // Const because it changes the control on the screen and no member of this object.
    void Move(HWND control, const TwipsRect& place) const;

    TwipsScale scale_;
    HWND window_;
    // The namespace is spelled out because the method TabStrip hides the class of that name in
    // here. Being a reference, it needs the tab strip to outlive this object.
    const win32_ui::TabStrip& tabStrip_;
    HWND frame_;
    HWND list_;
    HWND button_;
};

} // namespace vellmark::win32_ui

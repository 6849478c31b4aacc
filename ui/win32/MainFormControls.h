// SPDX-License-Identifier: MIT
// The main window's controls as its toolkit-free handlers see them:
// geometry in twips, the frame's colour, the application title, messages.
#pragma once

#include "ui/ProcessManagerForm.h"
#include "ui/win32/Frame.h"
#include "ui/win32/TabStrip.h"
#include "ui/win32/Twips.h"

#include <string>

namespace vellmark::win32_ui {

// Implements the form's view of the main window for real controls, so that layout code needs no
// window handles. Places cross this interface in twips, and Move turns them into pixels with the
// scale held here. The window and the controls belong to others and must outlive their use through
// this object.
class MainFormControls final : public MainFormWindow {
public:
    MainFormControls(HWND window, const win32_ui::TabStrip& tabStrip, win32_ui::Frame& frame,
                     HWND list, HWND button);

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

    // Only stores the text for ApplicationTitle; no window caption changes.
    void SetApplicationTitle(std::string_view title) override { title_ = title; }
    const std::string& ApplicationTitle() const { return title_; }
    void BlendFrameWithForm() override;
    void ShowMessage(std::string_view caption, std::string_view message) override;

private:
    void Move(HWND control, const TwipsRect& place) const;

    // Read once at construction, so readings and moves all use the same scale.
    TwipsScale scale_ = ScreenScale();
    HWND window_;
    const win32_ui::TabStrip& tabStrip_;
    win32_ui::Frame& frame_;
    HWND list_;
    HWND button_;
    std::string title_;
};

} // namespace vellmark::win32_ui

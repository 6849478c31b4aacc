// SPDX-License-Identifier: MIT
// The main window's widgets as its handlers see them: their geometry in
// twips, the application's title, the frame's colour, a message box.
#pragma once

#include "ui/ProcessManagerForm.h"

class QWidget;

namespace vellmark {

class TabStrip;

class MainFormWidgets : public MainFormWindow {
public:
    MainFormWidgets(QWidget& window, vellmark::TabStrip& tabStrip, QWidget& frame, QWidget& list,
                    QWidget& button);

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

    void SetApplicationTitle(std::string_view title) override;
    void BlendFrameWithForm() override;
    void ShowMessage(std::string_view caption, std::string_view message) override;

private:
    QWidget& window_;
    vellmark::TabStrip& tabStrip_;
    QWidget& frame_;
    QWidget& list_;
    QWidget& button_;
};

} // namespace vellmark

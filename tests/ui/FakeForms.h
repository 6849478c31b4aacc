// SPDX-License-Identifier: MIT
// The rest of the forms in memory: a main window with its controls' places
// in twips, a button, a timer, and the "End Program" dialog's window. Each
// records what the handlers did to it.
#pragma once

#include "ui/EndProgramForm.h"
#include "ui/FormControls.h"
#include "ui/MainWindowDesign.h"
#include "ui/ProcessManagerForm.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellmark::testing {

// Stands in for the controls and windows that the form code talks to, by writing each call into
// public fields that tests read afterwards. Most fields keep only the last value, while the
// button's calls, the pictures and the messages keep a history in order. The main form also feeds
// moves back: its getters return the rectangles last set, so layout code run twice sees its own
// earlier result. Nothing here raises events, so a test calls the handlers itself.
class FakeButton : public CommandButton {
public:
    void SetEnabled(bool enabled) override { calls.push_back(enabled); }
    // The last call decides; a button that was never told anything reads as disabled.
    bool Enabled() const { return !calls.empty() && calls.back(); }
    std::vector<bool> calls;
};

// Never fires: it holds the interval and the switch, and a test calls the tick handler in its
// place.
class FakeTimer : public FormTimer {
public:
    void SetInterval(int milliseconds) override { interval = milliseconds; }
    void SetEnabled(bool on) override { enabled = on; }
    int interval = 0;
    bool enabled = false;
};

// The tab strip's client area is the strip less a border of 30 twips and
// 330 for the tabs.
class FakeMainForm : public MainFormWindow {
public:
    double ScaleWidth() const override { return width; }
    double ScaleHeight() const override { return height; }
    TwipsRect TabStrip() const override { return tabStrip; }
    void MoveTabStrip(const TwipsRect& place) override { tabStrip = place; }
    // Worked out from the current strip at each call, so it must be read after MoveTabStrip to
    // give the new area. A strip of 6495 x 6030 at (120, 120) gives 6435 x 5670 at (150, 450). The
    // size is not held at zero: an empty strip gives -60 x -360, which the layout code has to cope
    // with.
    TwipsRect TabClientArea() const override {
        return {tabStrip.left + 30, tabStrip.top + 330, tabStrip.width - 60, tabStrip.height - 360};
    }
    TwipsRect Frame() const override { return frame; }
    void MoveFrame(const TwipsRect& place) override { frame = place; }
    TwipsRect List() const override { return list; }
    void MoveList(const TwipsRect& place) override { list = place; }
    TwipsRect Button() const override { return button; }
    // Only the place changes; the width and height stay as designed or as a test set them.
    void MoveButton(double left, double top) override {
        button.left = left;
        button.top = top;
    }
    void SetApplicationTitle(std::string_view title) override { applicationTitle = title; }
    void BlendFrameWithForm() override { frameBlended = true; }
    void ShowMessage(std::string_view caption, std::string_view message) override {
        // The pair holds strings of its own, so the messages outlive the views passed in.
        messages.emplace_back(caption, message);
    }

    double width = MainWindowDesign::kClientWidth;
    double height = MainWindowDesign::kClientHeight;
    TwipsRect tabStrip = MainWindowDesign::kTabStrip1;
    TwipsRect frame = MainWindowDesign::kFrame1;
    TwipsRect list = MainWindowDesign::kListView1;
    TwipsRect button = MainWindowDesign::kCommand1;
    std::string applicationTitle;
    bool frameBlended = false;
    std::vector<std::pair<std::string, std::string>> messages;
};

class FakeDialogWindow : public EndProgramWindow {
public:
    void SetCaption(std::string_view text) override { caption = text; }
    void ShowIconPicture(IconHandle icon) override { pictures.push_back(icon); }
    void ClearFormIcon() override { formIconCleared = true; }
    void SetLabel2Top(double twips) override { label2Top = twips; }
    void SetLabel1(std::string_view text) override { label1 = text; }
    void SetLabel2(std::string_view text) override { label2 = text; }
    void ShowCountdownBar(std::int32_t maximum) override { barMaximum = maximum; }
    void SetBarValue(std::int32_t value) override { barValue = value; }
    // No call sets this back; a test that looks for a second hide must clear the field first.
    void Hide() override { hidden = true; }

    std::string caption;
    std::vector<IconHandle> pictures;
    bool formIconCleared = false;
    // Empty until the label is moved, which tells "never moved" from a move to 0.
    std::optional<double> label2Top;
    std::string label1;
    std::optional<std::string> label2; // set only when it changes
    // Has a value only once the bar has been shown, so it also tells whether there is a countdown.
    std::optional<std::int32_t> barMaximum;
    std::int32_t barValue = 0;
    bool hidden = false;
};

} // namespace vellmark::testing

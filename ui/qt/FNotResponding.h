// SPDX-License-Identifier: MIT
// The "End Program" dialog on Qt: asks whether to end a program that did
// not close when asked. It draws the widgets and forwards their events to
// the toolkit-free handlers, which keep the answer; it ends nothing.
#pragma once

#include "ending/EndingUi.h"
#include "ui/EndProgramForm.h"
#include "ui/qt/QtControls.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <array>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vellmark {

class FNotResponding : public QDialog, public EndProgramDialog, private EndProgramWindow {
public:
    // owner: the window the dialog is a transient of, or none.
    explicit FNotResponding(QWidget* owner = nullptr);
    ~FNotResponding() override;

    // --- EndProgramDialog ---
    void SetTaskName(std::string_view name) override { form_.Question().SetTaskName(name); }
    void SethIcon(IconHandle icon) override { form_.Question().SethIcon(icon); }
    void SetPrompt(std::int32_t prompt) override { form_.Question().SetPrompt(prompt); }
    void SetWait(std::int32_t seconds) override { form_.Question().SetWait(seconds); }
    void SetNotAskedToClose(bool notAsked) override {
        form_.Question().SetNotAskedToClose(notAsked);
    }
    void SetCloseExtensionMissing(bool missing) override {
        form_.Question().SetCloseExtensionMissing(missing);
    }
    bool Cancelled() const override { return form_.Question().Cancelled(); }
    void SetCancelled(bool cancelled) override { form_.SetCancelled(cancelled); }
    // Shows the dialog as the active window, the focus on "Cancel".
    void Show() override;
    bool IsVisible() const override;
    void BringToFront() override;
    void Unload() override;

    // --- event handlers, forwarded ---
    // index 0 is "&End Now", 1 "Cancel".
    void Command1_Click(int index) { form_.Command1_Click(index); }
    // One countdown tick; the timer calls it every 500 ms in mode 2.
    void Timer1_Timer() { form_.Timer1_Timer(); }

    QLabel& Image1() { return *Image1_; }
    QLabel& Label1() { return *Label1_; }
    QLabel& Label2() { return *Label2_; }
    QLabel& Label3() { return *Label3_; }
    QProgressBar& ProgressBar1() { return *ProgressBar1_; }
    QPushButton& EndNowButton() { return *Command1_[0]; }
    QPushButton& CancelButton() { return *Command1_[1]; }
    const QTimer& Timer1() const { return Timer1_; }
    bool IsUnloaded() const { return unloaded_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc answers as "Cancel" does.
    void reject() override;

private:
    // Each shown label takes the height its text needs in the font in use;
    // what lies below it moves down and the dialog grows by as much.
    void FitLabelsToTheirText();
    void BecomeTransientOfOwner();

    // --- EndProgramWindow ---
    void SetCaption(std::string_view caption) override;
    void ShowIconPicture(IconHandle icon) override;
    void ClearFormIcon() override;
    void SetLabel2Top(double twips) override;
    void SetLabel1(std::string_view text) override;
    void SetLabel2(std::string_view text) override;
    void ShowCountdownBar(std::int32_t maximum) override;
    void SetBarValue(std::int32_t value) override;
    void Hide() override { hide(); }

    void DestroyWindow(int unloadMode);

    QLabel* Image1_;
    QLabel* Label1_;
    QLabel* Label2_;
    QProgressBar* ProgressBar1_;
    QLabel* Label3_;
    std::array<QPushButton*, 2> Command1_{};
    QTimer Timer1_;
    QtFormTimer timer_;
    EndProgramForm form_;
    QPointer<QWidget> owner_;
    bool unloaded_ = false;
};

} // namespace vellmark

// The "End Program" dialog: asks whether to end a program that did not
// close when asked, and records the answer. It ends nothing itself.
#pragma once

#include "ending/EndingUi.h"
#include "ui/EndProgramQuestion.h"

#include <QDialog>
#include <QTimer>
#include <array>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vellmark {

class FNotResponding : public QDialog, public EndProgramDialog {
public:
    FNotResponding();
    ~FNotResponding() override;

    // --- EndProgramDialog ---
    void SetTaskName(std::string_view name) override { question_.SetTaskName(name); }
    void SethIcon(IconHandle icon) override { question_.SethIcon(icon); }
    void SetPrompt(std::int32_t prompt) override { question_.SetPrompt(prompt); }
    void SetWait(std::int32_t seconds) override { question_.SetWait(seconds); }
    bool Cancelled() const override { return question_.Cancelled(); }
    void SetCancelled(bool cancelled) override;
    void Show() override;
    bool IsVisible() const override;
    void Unload() override;

    // --- event handlers ---
    // index 0 is "&End Now", 1 "Cancel".
    void Command1_Click(int index);
    // One countdown tick; the timer calls it every 500 ms in mode 2.
    void Timer1_Timer();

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
    void Form_Load();
    void DestroyWindow();

    EndProgramQuestion question_;
    QLabel* Image1_;
    QLabel* Label1_;
    QLabel* Label2_;
    QProgressBar* ProgressBar1_;
    QLabel* Label3_;
    std::array<QPushButton*, 2> Command1_{};
    QTimer Timer1_;
    bool loaded_ = false;
    bool unloaded_ = false;
};

} // namespace vellmark

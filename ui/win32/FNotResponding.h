// The "End Program" dialog: asks whether to end a program that did not
// close when asked, and records the answer. It ends nothing itself.
#pragma once

#include "ending/EndingUi.h"
#include "ui/EndProgramQuestion.h"
#include "ui/win32/GdiObjects.h"
#include "ui/win32/PictureBox.h"

#include <memory>
#include <vector>

namespace vellmark::win32_ui {

class DialogRegistry;

class FNotResponding final : public EndProgramDialog {
public:
    // Control IDs: "Cancel" is the dialog's cancel button (Esc).
    static constexpr int kEndNowId = 100;
    static constexpr int kCancelId = IDCANCEL;
    static constexpr int kLabel1Id = 101;
    static constexpr int kLabel2Id = 102;
    static constexpr int kLabel3Id = 103;
    static constexpr int kProgressBarId = 104;

    // registry, if given, learns of the dialog for as long as it lives.
    explicit FNotResponding(DialogRegistry* registry = nullptr);
    ~FNotResponding() override;
    FNotResponding(const FNotResponding&) = delete;
    FNotResponding& operator=(const FNotResponding&) = delete;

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

    // The dialog's window; null before Show and after it is destroyed.
    HWND Handle() const { return window_; }
    HWND Item(int id) const { return window_ ? ::GetDlgItem(window_, id) : nullptr; }
    const PictureBox* Image1() const { return image1_.get(); }
    const EndProgramQuestion& Question() const { return question_; }
    bool TimerRunning() const { return timerRunning_; }

private:
    static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void Form_Load();
    void StopTimer();
    void Destroyed();

    EndProgramQuestion question_;
    DialogRegistry* registry_;
    // Keeps the dialog out of the task bar: a window that is never shown
    // owns it, not the main window, which stays usable.
    UniqueWindow hiddenOwner_;
    UniqueIcon designedIcon_;
    UniqueFont font_;
    std::unique_ptr<PictureBox> image1_;
    HWND window_ = nullptr;
    bool loaded_ = false;
    bool timerRunning_ = false;
};

// The dialogs alive at a time, so that the end of the program can answer
// them all "Cancel".
class DialogRegistry {
public:
    void Add(FNotResponding& dialog);
    void Remove(FNotResponding& dialog);
    void CancelAll();
    std::size_t Count() const { return dialogs_.size(); }

private:
    std::vector<FNotResponding*> dialogs_;
};

} // namespace vellmark::win32_ui

// SPDX-License-Identifier: MIT
// The "End Program" dialog on the common controls: asks whether to end a
// program that did not close when asked. It draws the controls and
// forwards their events to the toolkit-free handlers, which keep the
// answer; it ends nothing.
#pragma once

#include "ending/EndingUi.h"
#include "ui/EndProgramForm.h"
#include "ui/win32/GdiObjects.h"
#include "ui/win32/PictureBox.h"
#include "ui/win32/Win32Controls.h"

#include <memory>
#include <vector>

namespace vellmark::win32_ui {

class DialogRegistry;

class FNotResponding final : public EndProgramDialog, private EndProgramWindow {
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
    void SetTaskName(std::string_view name) override { form_.Question().SetTaskName(name); }
    void SethIcon(IconHandle icon) override { form_.Question().SethIcon(icon); }
    void SetPrompt(std::int32_t prompt) override { form_.Question().SetPrompt(prompt); }
    void SetWait(std::int32_t seconds) override { form_.Question().SetWait(seconds); }
    void SetNotAskedToClose(bool notAsked) override {
        form_.Question().SetNotAskedToClose(notAsked);
    }
    bool Cancelled() const override { return form_.Question().Cancelled(); }
    void SetCancelled(bool cancelled) override { form_.SetCancelled(cancelled); }
    // Shows the dialog as the active window, the focus on "Cancel".
    void Show() override;
    bool IsVisible() const override;
    void BringToFront() override;
    void Unload() override;

    // --- events, forwarded to the handlers ---
    // index 0 is "&End Now", 1 "Cancel".
    void Command1_Click(int index) { form_.Command1_Click(index); }
    // One countdown tick; the timer calls it every 500 ms in mode 2.
    void Timer1_Timer() { form_.Timer1_Timer(); }

    // The dialog's window; null before Show and after it is destroyed.
    HWND Handle() const { return window_; }
    HWND Item(int id) const { return window_ ? ::GetDlgItem(window_, id) : nullptr; }
    const PictureBox* Image1() const { return image1_.get(); }
    const EndProgramQuestion& Question() const { return form_.Question(); }
    const Win32FormTimer& Timer1() const { return timer_; }

private:
    static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // --- EndProgramWindow ---
    void SetCaption(std::string_view caption) override;
    void ShowIconPicture(IconHandle icon) override;
    void ClearFormIcon() override;
    void SetLabel2Top(double twips) override;
    void SetLabel1(std::string_view text) override;
    void SetLabel2(std::string_view text) override;
    void ShowCountdownBar(std::int32_t maximum) override;
    void SetBarValue(std::int32_t value) override;
    void Hide() override;

    void CreateControls();
    // Each shown label grows to the height its text needs in the dialog's
    // font; what lies below it moves down and the dialog grows with it.
    void FitLabelsToTheirText();
    // Closes the window: unloadMode says who closes it.
    void DestroyWindow(int unloadMode);
    void Destroyed();

    Win32FormTimer timer_;
    EndProgramForm form_;
    DialogRegistry* registry_;
    // Keeps the dialog out of the task bar: a window that is never shown
    // owns it, not the main window, which stays usable.
    UniqueWindow hiddenOwner_;
    UniqueIcon designedIcon_;
    UniqueFont font_;
    std::unique_ptr<PictureBox> image1_;
    HWND window_ = nullptr;
    bool created_ = false;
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

// SPDX-License-Identifier: MIT
// The main window on the common controls: the live process list on a
// "Processes" tab and the "&End Process" button. It draws the controls and
// forwards their events to the toolkit-free handlers, which decide
// everything.
#pragma once

#include "ui/ProcessManagerForm.h"
#include "ui/win32/Frame.h"
#include "ui/win32/GdiObjects.h"
#include "ui/win32/MainFormControls.h"
#include "ui/win32/ProcessListView.h"
#include "ui/win32/TabStrip.h"
#include "ui/win32/Win32Controls.h"
#include "ui/win32/WindowClass.h"

#include <memory>
#include <string>

namespace vellmark::win32_ui {

class FProcMgr final : public MessageTarget {
public:
    static constexpr int kEndProcessId = 100;
    static constexpr UINT_PTR kTimerId = 1;

    // Makes the window, hidden, with its designed controls, and loads it.
    FProcMgr();
    ~FProcMgr() override;
    FProcMgr(const FProcMgr&) = delete;
    FProcMgr& operator=(const FProcMgr&) = delete;

    HWND Handle() const { return window_; }
    // Shows the window; the first showing activates it.
    void Show(int showCommand = SW_SHOWNORMAL);
    // Closing the window then ends the thread's message loop.
    void SetEndsProgramOnClose(bool ends) { endsProgramOnClose_ = ends; }

    ProcessListView& ListView1() { return *ListView1_; }
    HWND Command1() const { return Command1_; }
    TabStrip& TabStrip1() { return *TabStrip1_; }
    Frame& Frame1() { return *Frame1_; }
    const Win32FormTimer& Timer1() const { return timer_; }
    ProcessManagerForm& Form() { return *form_; }
    const MainFormControls& Controls() const { return *controls_; }

    // --- events, forwarded to the handlers ---
    void Timer1_Timer() { form_->Timer1_Timer(); }
    // point is in the list's client area, in pixels.
    void ListView1_MouseUp(POINT point);
    void ListView1_MouseDown(POINT point);
    void Command1_Click(int index) { form_->Command1_Click(index); }

    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK ListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR self);
    void OnActivate(WPARAM wParam, HWND other);
    LRESULT OnNotify(const NMHDR& header);

    UniqueFont font_;
    UniqueIcon bigIcon_;
    UniqueIcon smallIcon_;
    HWND window_ = nullptr;
    std::unique_ptr<TabStrip> TabStrip1_;
    std::unique_ptr<Frame> Frame1_;
    std::unique_ptr<ProcessListView> ListView1_;
    HWND Command1_ = nullptr;
    Win32CommandButton button_;
    Win32FormTimer timer_{kTimerId};
    std::unique_ptr<MainFormControls> controls_;
    std::unique_ptr<ProcessManagerForm> form_;
    // The selected row when a key went down in the list.
    const ListRow* selectedBeforeKey_ = nullptr;
    // The row a button went down over, by its key, and the list's first
    // shown row then: a press on a half-shown row scrolls it into view
    // before the release, which then falls on another place.
    std::string pressedRowKey_;
    LRESULT topRowAtPress_ = 0;
    bool endsProgramOnClose_ = false;
};

} // namespace vellmark::win32_ui

// The main window: the live process list on a "Processes" tab and the
// "&End Process" button, on the common controls.
#pragma once

#include "inventory/CProcesses.h"
#include "ui/RowIdentities.h"
#include "ui/win32/Frame.h"
#include "ui/win32/GdiObjects.h"
#include "ui/win32/ProcessListView.h"
#include "ui/win32/TabStrip.h"
#include "ui/win32/WindowClass.h"

#include <memory>

namespace vellmark::win32_ui {

class FProcMgr final : public MessageTarget {
public:
    static constexpr int kEndProcessId = 100;
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kRefreshIntervalMs = 2000;

    // Makes the window, hidden, and loads it.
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

    // --- event handlers ---
    void Form_Activate();
    void Form_Resize();
    void Timer1_Timer();
    // column counts from 1.
    void ListView1_ColumnClick(int column);
    // point is in the list's client area, in pixels.
    void ListView1_MouseUp(POINT point);
    // A key press changed the list's selection.
    void ListView1_KeySelect();
    void Command1_Click(int index);

    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK ListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR self);
    void Form_Load();
    void RefreshList();
    void EnableEndButton(bool enabled);
    void OnActivate(WPARAM wParam, HWND other);
    LRESULT OnNotify(const NMHDR& header);
    // The designed width of a column, widened where its header or (for the
    // PID column) its widest process ID would not show in full.
    int ReadableColumnWidth(int column, int designedWidth) const;

    UniqueFont font_;
    UniqueIcon bigIcon_;
    UniqueIcon smallIcon_;
    HWND window_ = nullptr;
    std::unique_ptr<TabStrip> TabStrip1_;
    std::unique_ptr<Frame> Frame1_;
    std::unique_ptr<ProcessListView> ListView1_;
    HWND Command1_ = nullptr;
    std::unique_ptr<CProcesses> m_Processes;
    // The process each row was made for.
    RowIdentities rowIdentities_;
    // The selected row when a key went down in the list.
    const ListRow* selectedBeforeKey_ = nullptr;
    bool activatedOnce_ = false;
    bool otherWindowWasActive_ = false;
    bool endsProgramOnClose_ = false;
    bool loaded_ = false;
};

} // namespace vellmark::win32_ui

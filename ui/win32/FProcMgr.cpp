#include "ui/win32/FProcMgr.h"

#include "platform/win32/WideText.h"
#include "ui/ListCommands.h"
#include "ui/MainWindowLayout.h"
#include "ui/RefreshList.h"
#include "ui/win32/DesignedIconHandles.h"
#include "ui/win32/Twips.h"
#include "ui/win32/WindowGeometry.h"

#include <algorithm>

namespace vellmark::win32_ui {

using win32_backend::WideFromUtf8;

namespace {

constexpr wchar_t kWindowClass[] = L"VellmarkProcMgr";
constexpr std::int32_t kDialogDelayMs = 5000;
constexpr UINT kKeySelectionMessage = WM_APP + 1;
constexpr UINT_PTR kListSubclassId = 1;

// Whether a window belongs to this thread: another window of the program.
bool IsOwnWindow(HWND window) {
    return window != nullptr && ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId();
}

} // namespace

FProcMgr::FProcMgr() : font_(MessageFont()), bigIcon_(ComputerIconHandle(32)),
                       smallIcon_(ComputerIconHandle(16)) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    RegisterTargetClass(kWindowClass, ::GetSysColorBrush(COLOR_BTNFACE));

    // The designed places, in twips; the layout replaces most of them.
    const TwipsScale scale;
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame{0, 0, scale.X(6735), scale.Y(6270)};
    ::AdjustWindowRectEx(&frame, style, FALSE, 0);
    const RECT place{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + (frame.right - frame.left),
                     CW_USEDEFAULT + (frame.bottom - frame.top)};
    window_ = CreateTargetWindow(WS_EX_CONTROLPARENT, kWindowClass,
                                 WideFromUtf8(kProgramCaption).c_str(), style, place, nullptr,
                                 *this);
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));

    TabStrip1_ = std::make_unique<TabStrip>(window_, scale.Rect(120, 120, 5415, 5655));
    TabStrip1_->AddTab("Processes");
    Frame1_ = std::make_unique<Frame>(window_, scale.Rect(240, 480, 5115, 5115));
    ::SetWindowPos(Frame1_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ListView1_ = std::make_unique<ProcessListView>(Frame1_->Handle(),
                                                   scale.Rect(120, 180, 4875, 4215));
    const RECT button = scale.Rect(3420, 4560, 1515, 375);
    Command1_ = ::CreateWindowExW(
        0, L"BUTTON", L"&End Process", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
        button.left, button.top, button.right - button.left, button.bottom - button.top,
        Frame1_->Handle(), reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEndProcessId)),
        ThisModule(), nullptr);
    SetFontOnChildren(window_, font_.get());
    ::SetWindowSubclass(ListView1_->Handle(), &FProcMgr::ListProcedure, kListSubclassId,
                        reinterpret_cast<DWORD_PTR>(this));

    Form_Load();
}

FProcMgr::~FProcMgr() {
    if (ListView1_ && ::IsWindow(ListView1_->Handle()))
        ::RemoveWindowSubclass(ListView1_->Handle(), &FProcMgr::ListProcedure, kListSubclassId);
    // The window goes before the objects its messages reach.
    HWND window = window_;
    window_ = nullptr;
    if (::IsWindow(window))
        ::DestroyWindow(window);
}

void FProcMgr::Form_Load() {
    const TwipsScale scale;
    const double listWidth = scale.Twips(PlaceInParent(ListView1_->Handle())).width;

    ListView1_->AddColumn("Image Name", 0);
    const char* const headers[] = {"PID", "Mem Usage", "Mem Delta"};
    for (int column = 2; column <= 4; ++column) {
        ListView1_->AddColumn(headers[column - 2], 1);
        ListView1_->SetColumnWidth(column, ReadableColumnWidth(column, scale.X(listWidth / 5)));
    }
    ListView1_->SetSortOrder(0);
    ListView1_->SetSorted(true);

    m_Processes = std::make_unique<CProcesses>();

    // The borderless frame takes the window's background, so it blends in.
    Frame1_->SetBackground(
        reinterpret_cast<HBRUSH>(::GetClassLongPtrW(window_, GCLP_HBRBACKGROUND)));

    ::SetTimer(window_, kTimerId, kRefreshIntervalMs, nullptr);
    loaded_ = true;
}

void FProcMgr::Show(int showCommand) {
    ::ShowWindow(window_, showCommand);
    ::UpdateWindow(window_);
    if (!activatedOnce_) {
        activatedOnce_ = true;
        Form_Activate();
    }
}

void FProcMgr::Form_Activate() {
    const TwipsScale scale;
    ListView1_->SetColumnWidth(1, scale.X(1500));
    RefreshList();
    ListView1_->SetColumnWidth(2, ReadableColumnWidth(2, scale.X(600)));
    ListView1_->ClearSelection();
    EnableEndButton(false);
}

int FProcMgr::ReadableColumnWidth(int column, int designedWidth) const {
    // The designed widths leave no room for the header's padding in some
    // fonts; the widest process ID must show in full too.
    const auto textWidth = [this](const std::string& text) {
        const std::wstring wide = WideFromUtf8(text);
        return static_cast<int>(::SendMessageW(ListView1_->Handle(), LVM_GETSTRINGWIDTHW, 0,
                                               reinterpret_cast<LPARAM>(wide.c_str())));
    };
    constexpr int kHeaderPadding = 16;
    constexpr int kCellPadding = 14;
    int width = std::max(designedWidth, textWidth(ListView1_->ColumnText(column)) + kHeaderPadding);
    if (column == kPidColumn)
        for (int position = 1; position <= ListView1_->Count(); ++position)
            width = std::max(width, textWidth(ListView1_->ShownText(position, column)) +
                                        kCellPadding);
    return width;
}

void FProcMgr::Form_Resize() {
    if (!loaded_)
        return;
    WindowGeometry geometry(window_, *TabStrip1_, Frame1_->Handle(), ListView1_->Handle(),
                            Command1_);
    LayOutMainWindow(geometry);
}

void FProcMgr::Timer1_Timer() {
    RefreshList();
}

void FProcMgr::RefreshList() {
    vellmark::RefreshList(*m_Processes, *ListView1_, rowIdentities_,
                          [this](bool enabled) { EnableEndButton(enabled); });
}

void FProcMgr::EnableEndButton(bool enabled) {
    ::EnableWindow(Command1_, enabled ? TRUE : FALSE);
}

void FProcMgr::ListView1_ColumnClick(int column) {
    switch (column) {
    case kImageNameColumn:
        ListView1_->SetSortOrder(ListView1_->SortOrder() == 0 ? 1 : 0);
        ListView1_->SetSorted(true);
        ListView1_->SetSorted(false);
        break;
    case kPidColumn:
        RefreshList();
        break;
    default:
        break;
    }
}

void FProcMgr::ListView1_MouseUp(POINT point) {
    SelectionByMouse(*ListView1_, ListView1_->HitTest(point) != nullptr,
                     [this](bool enabled) { EnableEndButton(enabled); });
}

void FProcMgr::ListView1_KeySelect() {
    SelectionByKeyboard(*ListView1_, [this](bool enabled) { EnableEndButton(enabled); });
}

void FProcMgr::Command1_Click(int index) {
    if (index != 0)
        return;
    const EndProcessResult result =
        EndSelectedProcess(*m_Processes, *ListView1_, rowIdentities_, kDialogDelayMs);
    if (!result.failureMessage.empty() && window_ != nullptr)
        ::MessageBoxW(window_, WideFromUtf8(result.failureMessage).c_str(),
                      WideFromUtf8(kProgramCaption).c_str(), MB_OK | MB_ICONWARNING);
}

// Another window of this program (the "End Program" dialog) handing the
// activation back counts; coming back from another program does not,
// unless a window of ours was active in between.
void FProcMgr::OnActivate(WPARAM wParam, HWND other) {
    const bool ours = other != nullptr && other != window_ && IsOwnWindow(other);
    if (LOWORD(wParam) == WA_INACTIVE) {
        if (ours)
            otherWindowWasActive_ = true;
        return;
    }
    const bool returning = ours || otherWindowWasActive_;
    otherWindowWasActive_ = false;
    if (!activatedOnce_) {
        activatedOnce_ = true;
        Form_Activate();
    } else if (returning) {
        Form_Activate();
    }
}

LRESULT FProcMgr::OnNotify(const NMHDR& header) {
    if (!ListView1_ || header.hwndFrom != ListView1_->Handle())
        return 0;
    switch (header.code) {
    case LVN_COLUMNCLICK:
        ListView1_ColumnClick(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem + 1);
        return 0;
    case NM_CLICK:
    case NM_RCLICK:
        ListView1_MouseUp(reinterpret_cast<const NMITEMACTIVATE&>(header).ptAction);
        return 0;
    case LVN_KEYDOWN:
        // The list moves its selection after this notification.
        selectedBeforeKey_ = ListView1_->SelectedRow();
        ::PostMessageW(window_, kKeySelectionMessage, 0, 0);
        return 0;
    default:
        return 0;
    }
}

LRESULT FProcMgr::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window_ == nullptr && message != WM_NCCREATE && message != WM_CREATE &&
        message != WM_NCCALCSIZE)
        return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        Form_Resize();
        return 0;
    case WM_ACTIVATE:
        if (loaded_)
            OnActivate(wParam, reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == kTimerId)
            Timer1_Timer();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kEndProcessId && HIWORD(wParam) == BN_CLICKED)
            Command1_Click(0);
        return 0;
    case WM_NOTIFY:
        return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case kKeySelectionMessage:
        if (ListView1_->SelectedRow() != selectedBeforeKey_)
            ListView1_KeySelect();
        return 0;
    case WM_DESTROY:
        ::KillTimer(window, kTimerId);
        if (endsProgramOnClose_)
            ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK FProcMgr::ListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR /*id*/, DWORD_PTR self) {
    switch (message) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
        reinterpret_cast<FProcMgr*>(self)->ListView1_MouseUp(
            POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return result;
    }
    default:
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
}

} // namespace vellmark::win32_ui

// SPDX-License-Identifier: MIT
#include "ui/win32/FProcMgr.h"

#include "platform/win32/WideText.h"
#include "ui/MainWindowDesign.h"
#include "ui/win32/DesignedIconHandles.h"
#include "ui/win32/Twips.h"

namespace vellmark::win32_ui {

using win32_backend::WideFromUtf8;

namespace {

// Builds the main window with its child controls and turns Win32 messages into calls on the form
// object, which decides what happens. The constructor makes the window, then the controls, then
// the adapters around them and last the form, since each needs the ones before it. Mouse releases
// in the list arrive both through the subclass procedure and through click notifications, and both
// end in the same hit test. Until the form exists, and again once the destructor has cleared the
// window handle, messages get default handling.
constexpr wchar_t kWindowClass[] = L"VellmarkProcMgr";
// Posted by the window to itself, so that the list has dealt with a key before the selection is
// compared.
constexpr UINT kKeySelectionMessage = WM_APP + 1;
constexpr UINT_PTR kListSubclassId = 1;

// Whether a window is another window of this program.
bool IsOwnWindow(HWND window) {
    // Judged by thread: a window that another thread of this process made does not count.
    return window != nullptr &&
           ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId();
}

} // namespace

FProcMgr::FProcMgr()
    : font_(MessageFont()), bigIcon_(ComputerIconHandle(32)), smallIcon_(ComputerIconHandle(16)) {
    // The list view and tab classes must be registered before the controls below can be made from
    // them.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    RegisterTargetClass(kWindowClass, ::GetSysColorBrush(COLOR_BTNFACE));

    // The designed places, in twips; the layout replaces most of them.
    namespace design = MainWindowDesign;
    const TwipsScale scale = ScreenScale();
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // The designed size is that of the client area. Adjusting it for caption and borders can make
    // left and top negative, so the outer size is the difference of the edges.
    RECT outer{0, 0, scale.X(design::kClientWidth), scale.Y(design::kClientHeight)};
    ::AdjustWindowRectEx(&outer, style, FALSE, WS_EX_CONTROLPARENT);
    // Adding the size to CW_USEDEFAULT keeps right minus left equal to the width: for 500 pixels
    // the right edge is CW_USEDEFAULT + 500, and the difference is 500 again.
    const RECT place{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + (outer.right - outer.left),
                     CW_USEDEFAULT + (outer.bottom - outer.top)};
    window_ =
        CreateTargetWindow(WS_EX_CONTROLPARENT, kWindowClass, WideFromUtf8(kProgramCaption).c_str(),
                           style, place, nullptr, *this);
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));

    TabStrip1_ = std::make_unique<TabStrip>(window_, RectOf(scale, design::kTabStrip1));
    TabStrip1_->AddTab(kProcessesTabText);
    // Above the tab strip, which clips itself against it.
    Frame1_ = std::make_unique<Frame>(window_, RectOf(scale, design::kFrame1));
    ::SetWindowPos(Frame1_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ListView1_ =
        std::make_unique<ProcessListView>(Frame1_->Handle(), RectOf(scale, design::kListView1));
    const RECT button = RectOf(scale, design::kCommand1);
    // The frame is the button's parent, so its WM_COMMAND goes to the frame, which passes it on to
    // this window. For a child window the menu argument carries the control's id.
    Command1_ = ::CreateWindowExW(
        0, L"BUTTON", WideFromUtf8(kEndProcessCaption).c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, button.left, button.top,
        button.right - button.left, button.bottom - button.top, Frame1_->Handle(),
        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kEndProcessId)), ThisModule(), nullptr);
    // Comes after the last control is made, because only children that exist by now receive the
    // font.
    SetFontOnChildren(window_, font_.get());
    ::SetWindowSubclass(ListView1_->Handle(), &FProcMgr::ListProcedure, kListSubclassId,
                        reinterpret_cast<DWORD_PTR>(this));

    button_.Attach(Command1_);
    timer_.Attach(window_);
    controls_ = std::make_unique<MainFormControls>(window_, *TabStrip1_, *Frame1_,
                                                   ListView1_->Handle(), Command1_);
    // The controls, list, button and timer handed over here are declared ahead of form_ in the
    // class, so they are destroyed after it.
    form_ = std::make_unique<ProcessManagerForm>(*controls_, *ListView1_, button_, timer_);
    form_->Form_Load();
}

FProcMgr::~FProcMgr() {
    // The user may have closed the window already, and the list went with it.
    if (ListView1_ && ::IsWindow(ListView1_->Handle()))
        ::RemoveWindowSubclass(ListView1_->Handle(), &FProcMgr::ListProcedure, kListSubclassId);
    // The window goes before the objects its messages reach.
    HWND window = window_;
    // With the member cleared, OnMessage gives the messages of the destruction default handling,
    // so WM_DESTROY posts no quit message here and does not detach the timer. That is why the
    // timer is detached by hand below.
    window_ = nullptr;
    timer_.Detach();
    if (::IsWindow(window))
        ::DestroyWindow(window);
}

void FProcMgr::Show(int showCommand) {
    ::ShowWindow(window_, showCommand);
    // The first showing lays the controls out, whether or not the system
    // sent a size change with it.
    form_->Form_Resize();
    ::UpdateWindow(window_);
    // When showing the window activates it, OnActivate has already made this call, so the form can
    // get it twice for one showing.
    form_->WindowShown();
}

void FProcMgr::ListView1_MouseUp(POINT point) {
    ListRow* row = ListView1_->HitTest(point);
    // Where the list scrolled between the press and the release, the
    // release is over the row that was pressed, wherever it is now.
    const LRESULT top = ::SendMessageW(ListView1_->Handle(), LVM_GETTOPINDEX, 0, 0);
    if (!pressedRowKey_.empty() && top != topRowAtPress_)
        if (ListRow* pressed = ListView1_->RowByKey(pressedRowKey_))
            row = pressed;
    form_->ListView1_MouseUp(row);
}

void FProcMgr::ListView1_MouseDown(POINT point) {
    const ListRow* row = ListView1_->HitTest(point);
    pressedRowKey_ = row ? row->Key() : std::string();
    topRowAtPress_ = ::SendMessageW(ListView1_->Handle(), LVM_GETTOPINDEX, 0, 0);
}

// The window learns of its own activation only: another window of the
// program is seen as the one it hands the activation to or takes it from.
void FProcMgr::OnActivate(WPARAM wParam, HWND other) {
    // Coming back from another window of this thread, the form hears false, then WindowShown, then
    // true. Losing the activation to another program fails this test, and the form hears nothing.
    const bool otherIsOurs = other != nullptr && other != window_ && IsOwnWindow(other);
    if (otherIsOurs)
        form_->WindowActivated(false);
    if (LOWORD(wParam) != WA_INACTIVE) {
        form_->WindowShown();
        form_->WindowActivated(true);
    }
}

LRESULT FProcMgr::OnNotify(const NMHDR& header) {
    if (header.hwndFrom != ListView1_->Handle())
        return 0;
    switch (header.code) {
    case LVN_COLUMNCLICK:
        // The control counts columns from 0 and the form from 1: a click on the second header has
        // iSubItem 1 and arrives as column 2.
        form_->ListView1_ColumnClick(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem + 1);
        return 0;
    // The list reports a click when the button goes up; it may keep the
    // button-up message itself.
    case NM_CLICK:
    case NM_RCLICK:
        ListView1_MouseUp(reinterpret_cast<const NMITEMACTIVATE&>(header).ptAction);
        return 0;
    // The row is kept now and compared when the posted message arrives. Moving from row 2 to row 3
    // then finds a different row and tells the form; a key that leaves the selection alone does
    // not.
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
    // Messages while the window is made, and once it is going.
    if (!form_ || window_ == nullptr)
        return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        form_->Form_Resize();
        // The controls moved over one another's old places: each is drawn
        // anew, or a disabled button shows as a blank box and the list's
        // header keeps its old dividers.
        ::RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return 0;
    case WM_ACTIVATE:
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
            form_->ListView1_KeySelect();
        return 0;
    case WM_DESTROY:
        timer_.Detach();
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
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        reinterpret_cast<FProcMgr*>(self)->ListView1_MouseDown(
            POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return ::DefSubclassProc(window, message, wParam, lParam);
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

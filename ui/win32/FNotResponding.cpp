// SPDX-License-Identifier: MIT
#include "ui/win32/FNotResponding.h"

#include "platform/win32/WideText.h"
#include "ui/EndProgramDesign.h"
#include "ui/win32/DesignedIconHandles.h"
#include "ui/win32/MessagePump.h"
#include "ui/win32/Twips.h"
#include "ui/win32/WrappedText.h"

#include <algorithm>
#include <vector>

namespace vellmark::win32_ui {

using win32_backend::WideFromUtf8;

namespace {

constexpr wchar_t kOwnerClass[] = L"VellmarkDialogOwner";
constexpr UINT_PTR kTimerId = 1;
// The position that asks the system to place the window as it places new
// windows.
constexpr short kDefaultPosition = static_cast<short>(0x8000);

// A dialog template with no controls: the controls are made in pixels
// from their twips when the dialog is created.
std::vector<WORD> EmptyDialogTemplate() {
    // DLGTEMPLATE is packed to 18 bytes, so this starts as 9 zeroed WORDs that the finished header
    // overwrites below; the variable part is appended behind them.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE header{};
    // A caption makes the window an overlapped one, placed by the system;
    // the modal frame is the fixed dialog border and shows no icon.
    header.style = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    header.cdit = 0;
    header.x = kDefaultPosition;
    header.y = kDefaultPosition;
    // Only a provisional size: CreateControls sizes the window from the design before it is shown.
    header.cx = 200;
    header.cy = 100;
    std::copy_n(reinterpret_cast<const WORD*>(&header), words.size(), words.begin());
    // The system reads these by order alone: menu, class, caption, then point size and typeface,
    // the last two only because DS_SETFONT is set. The strings need their closing zero, which the
    // loops do not copy.
    words.push_back(0); // no menu
    words.push_back(0); // the dialog class
    for (const wchar_t c : std::wstring_view(L"End Program"))
        words.push_back(static_cast<WORD>(c));
    words.push_back(0);
    words.push_back(8); // the font: 8 points
    for (const wchar_t c : std::wstring_view(L"MS Shell Dlg"))
        words.push_back(static_cast<WORD>(c));
    words.push_back(0);
    return words;
}

// For a child window the menu argument carries the control's ID, by which Item finds it again.
// WS_VISIBLE is left to the caller, so a style of 0 makes a hidden control.
HWND Control(HWND dialog, const wchar_t* className, std::string_view text, DWORD style, int id,
             const RECT& place) {
    return ::CreateWindowExW(0, className, WideFromUtf8(text).c_str(), WS_CHILD | style, place.left,
                             place.top, place.right - place.left, place.bottom - place.top, dialog,
                             reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), ThisModule(),
                             nullptr);
}

LRESULT CALLBACK OwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND HiddenOwner() {
    WNDCLASSEXW windowClass{};
    // The class is registered only if it is not there yet, since a second registration of the same
    // name would fail.
    if (!::GetClassInfoExW(ThisModule(), kOwnerClass, &windowClass)) {
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = OwnerProcedure;
        windowClass.hInstance = ThisModule();
        windowClass.lpszClassName = kOwnerClass;
        ::RegisterClassExW(&windowClass);
    }
    return ::CreateWindowExW(0, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             ThisModule(), nullptr);
}

} // namespace

void DialogRegistry::Add(FNotResponding& dialog) {
    dialogs_.push_back(&dialog);
}

void DialogRegistry::Remove(FNotResponding& dialog) {
    std::erase(dialogs_, &dialog);
}

void DialogRegistry::CancelAll() {
    // Walks a copy, so that a dialog that is added or removed while SetCancelled runs does not
    // disturb the loop. Dialogs that are not visible keep their answer.
    const std::vector<FNotResponding*> dialogs = dialogs_;
    for (FNotResponding* dialog : dialogs)
        if (dialog->IsVisible())
            dialog->SetCancelled(true);
}

// timer_ is declared before form_ and so exists when form_ receives it.
FNotResponding::FNotResponding(DialogRegistry* registry)
    : timer_(kTimerId), form_(*this, timer_), registry_(registry) {
    // Registers the progress bar's window class, which CreateControls needs for that control.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    if (registry_ != nullptr)
        registry_->Add(*this);
}

FNotResponding::~FNotResponding() {
    if (registry_ != nullptr)
        registry_->Remove(*this);
    // DestroyWindow sends WM_NCDESTROY before it returns, so Destroyed still runs here with all
    // members alive. Form_QueryUnload is not called by this route.
    if (window_ != nullptr)
        ::DestroyWindow(window_);
}

void FNotResponding::Show() {
    if (created_) {
        if (window_ != nullptr && !::IsWindowVisible(window_)) {
            ::ShowWindow(window_, SW_SHOW);
            DiscardPendingInput();
        }
        return;
    }
    created_ = true;
    hiddenOwner_.reset(HiddenOwner());
    const std::vector<WORD> dialogTemplate = EmptyDialogTemplate();
    ::CreateDialogIndirectParamW(
        ThisModule(), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()), hiddenOwner_.get(),
        &FNotResponding::DialogProcedure, reinterpret_cast<LPARAM>(this));
    if (window_ == nullptr)
        return;
    ::ShowWindow(window_, SW_SHOW);
    BringToFront();
    // The dialog takes input from the next pump on. What waits in the
    // queue now was typed or clicked while the program was busy ending,
    // before the dialog could be seen: a key or click meant for the main
    // window must not answer the question.
    DiscardPendingInput();
}

void FNotResponding::BringToFront() {
    if (window_ == nullptr || !::IsWindowVisible(window_))
        return;
    // On top of the program's windows, active, and with the keyboard's
    // focus on "Cancel" as a dialog's focus moves (the default button
    // follows it).
    ::SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(window_);
    ::SetActiveWindow(window_);
    ::SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kCancelId)), TRUE);
}

INT_PTR CALLBACK FNotResponding::DialogProcedure(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    // lParam brings the object passed by Show. Messages that arrive before this one find no object
    // in DWLP_USER and get the default handling.
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto* dialog = reinterpret_cast<FNotResponding*>(lParam);
        dialog->window_ = window;
    }
    auto* dialog = reinterpret_cast<FNotResponding*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (dialog == nullptr)
        return FALSE;
    const INT_PTR result = dialog->OnMessage(message, wParam, lParam);
    // The last message a window gets. The pointer is cleared first, so that nothing reaches the
    // object through this window any more.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, DWLP_USER, 0);
        dialog->Destroyed();
    }
    return result;
}

void FNotResponding::CreateControls() {
    namespace design = EndProgramDesign;
    const TwipsScale scale = ScreenScale();
    // The client area as designed.
    RECT outer{0, 0, scale.X(design::kClientWidth), scale.Y(design::kClientHeight)};
    ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    ::SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    image1_ = std::make_unique<PictureBox>(window_, RectOf(scale, design::kImage1));
    // The picture gets the bare handle; designedIcon_ goes on owning it.
    designedIcon_ = ComputerIconHandle(32);
    image1_->SetPicture(MCreatePicture::PictureFromIcon(
        IconHandle{reinterpret_cast<std::uintptr_t>(designedIcon_.get())},
        MCreatePicture::kPictureIcon, 0, 0));
    constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
    Control(window_, L"STATIC", kNotRespondingText, kLabel, kLabel1Id,
            RectOf(scale, design::kLabel1));
    Control(window_, L"STATIC", kReturnText, kLabel, kLabel2Id, RectOf(scale, design::kLabel2));
    // Without WS_VISIBLE the bar starts hidden; ShowCountdownBar shows it.
    Control(window_, PROGRESS_CLASSW, "", 0, kProgressBarId, RectOf(scale, design::kProgressBar1));
    Control(window_, L"STATIC", kLoseDataText, kLabel, kLabel3Id, RectOf(scale, design::kLabel3));
    // Made in tab order: "Cancel" first, the default button.
    Control(window_, L"BUTTON", kCancelCaption, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
            kCancelId, RectOf(scale, design::kCancelButton));
    Control(window_, L"BUTTON", kEndNowCaption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kEndNowId,
            RectOf(scale, design::kEndNowButton));
    ::SendMessageW(window_, DM_SETDEFID, kCancelId, 0);
    // The dialog's font is the one its template names; the controls, made by hand, would not get
    // it from the system.
    SetFontOnChildren(window_, reinterpret_cast<HFONT>(::SendMessageW(window_, WM_GETFONT, 0, 0)));
}

void FNotResponding::FitLabelsToTheirText() {
    int grown = 0;
    for (const int id : {kLabel1Id, kLabel2Id, kLabel3Id}) {
        HWND label = Item(id);
        // Its own visibility: the dialog itself is not shown yet.
        if ((::GetWindowLongPtrW(label, GWL_STYLE) & WS_VISIBLE) == 0)
            continue;
        const RECT place = PlaceInParent(label);
        const int extra = WrappedTextHeight(label) - (place.bottom - place.top);
        if (extra <= 0)
            continue;
        ::SetWindowPos(label, nullptr, 0, 0, place.right - place.left,
                       place.bottom - place.top + extra,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (HWND other = ::GetWindow(window_, GW_CHILD); other != nullptr;
             other = ::GetWindow(other, GW_HWNDNEXT)) {
            const RECT otherPlace = PlaceInParent(other);
            if (other != label && otherPlace.top >= place.bottom)
                ::SetWindowPos(other, nullptr, otherPlace.left, otherPlace.top + extra, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        grown += extra;
    }
    if (grown == 0)
        return;
    RECT frame{};
    ::GetWindowRect(window_, &frame);
    ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left,
                   frame.bottom - frame.top + grown, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FNotResponding::SetCaption(std::string_view caption) {
    ::SetWindowTextW(window_, WideFromUtf8(caption).c_str());
}

void FNotResponding::ShowIconPicture(IconHandle icon) {
    // image1_ exists from CreateControls until Destroyed, so this may be called only in between.
    image1_->SetPicture(MCreatePicture::PictureFromIcon(icon, MCreatePicture::kPictureIcon, 0, 0));
}

void FNotResponding::ClearFormIcon() {
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, 0);
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, 0);
}

void FNotResponding::SetLabel2Top(double twips) {
    HWND label2 = Item(kLabel2Id);
    const RECT place = PlaceInParent(label2);
    ::SetWindowPos(label2, nullptr, place.left, ScreenScale().Y(twips), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FNotResponding::SetLabel1(std::string_view text) {
    ::SetWindowTextW(Item(kLabel1Id), WideFromUtf8(text).c_str());
}

void FNotResponding::SetLabel2(std::string_view text) {
    ::SetWindowTextW(Item(kLabel2Id), WideFromUtf8(text).c_str());
}

void FNotResponding::ShowCountdownBar(std::int32_t maximum) {
    ::ShowWindow(Item(kLabel2Id), SW_HIDE);
    // Range and position are set before the bar is shown, so it appears empty. With a maximum of
    // 20, SetBarValue(5) fills a quarter.
    HWND bar = Item(kProgressBarId);
    ::SendMessageW(bar, PBM_SETRANGE32, 0, maximum);
    ::SendMessageW(bar, PBM_SETPOS, 0, 0);
    ::ShowWindow(bar, SW_SHOW);
}

void FNotResponding::SetBarValue(std::int32_t value) {
    ::SendMessageW(Item(kProgressBarId), PBM_SETPOS, value, 0);
}

void FNotResponding::Hide() {
    if (window_ != nullptr)
        ::ShowWindow(window_, SW_HIDE);
}

INT_PTR FNotResponding::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
    case WM_INITDIALOG:
        timer_.Attach(window_);
        CreateControls();
        form_.Form_Load();
        FitLabelsToTheirText();
        ::SetFocus(Item(kCancelId));
        // The focus is set here.
        return FALSE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            if (LOWORD(wParam) == kEndNowId)
                Command1_Click(0);
            else if (LOWORD(wParam) == kCancelId)
                Command1_Click(1);
        }
        return TRUE;
    case WM_TIMER:
        if (wParam == timer_.Id())
            Timer1_Timer();
        return TRUE;
    case WM_CLOSE:
        // The close box, the system menu or Alt+F4.
        DestroyWindow(kUnloadByUser);
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            DestroyWindow(kUnloadBySystem);
        return TRUE;
    default:
        return FALSE;
    }
}

bool FNotResponding::IsVisible() const {
    return window_ != nullptr && ::IsWindowVisible(window_);
}

void FNotResponding::Unload() {
    DestroyWindow(kUnloadByCode);
}

void FNotResponding::DestroyWindow(int unloadMode) {
    if (window_ == nullptr)
        return;
    // The form hears who closes the window while it still exists; the window then goes in any
    // case. The API call needs its :: because this method has the same name, and Destroyed runs
    // before it returns.
    form_.Form_QueryUnload(unloadMode);
    ::DestroyWindow(window_);
}

// The window has gone, by whatever way.
void FNotResponding::Destroyed() {
    // Runs while window_ is still set, though the controls are already gone by WM_NCDESTROY. The
    // timer is detached before window_ is cleared.
    form_.Form_Unload();
    timer_.Detach();
    window_ = nullptr;
    image1_.reset();
}

} // namespace vellmark::win32_ui

#include "ui/win32/FNotResponding.h"

#include "platform/win32/WideText.h"
#include "ui/win32/DesignedIconHandles.h"
#include "ui/win32/Twips.h"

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
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE header{};
    // A caption makes the window an overlapped one, placed by the system;
    // the modal frame is the fixed dialog border and shows no icon.
    header.style = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    header.cdit = 0;
    header.x = kDefaultPosition;
    header.y = kDefaultPosition;
    header.cx = 200;
    header.cy = 100;
    std::copy_n(reinterpret_cast<const WORD*>(&header), words.size(), words.begin());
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

HWND Control(HWND dialog, const wchar_t* className, std::string_view text, DWORD style, int id,
             const RECT& place) {
    return ::CreateWindowExW(0, className, WideFromUtf8(text).c_str(), WS_CHILD | style,
                             place.left, place.top, place.right - place.left,
                             place.bottom - place.top, dialog,
                             reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)),
                             ThisModule(), nullptr);
}

LRESULT CALLBACK OwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND HiddenOwner() {
    WNDCLASSEXW windowClass{};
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
    const std::vector<FNotResponding*> dialogs = dialogs_;
    for (FNotResponding* dialog : dialogs)
        if (dialog->IsVisible())
            dialog->SetCancelled(true);
}

FNotResponding::FNotResponding(DialogRegistry* registry) : registry_(registry) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    if (registry_ != nullptr)
        registry_->Add(*this);
}

FNotResponding::~FNotResponding() {
    if (registry_ != nullptr)
        registry_->Remove(*this);
    if (window_ != nullptr)
        ::DestroyWindow(window_);
}

void FNotResponding::Show() {
    if (loaded_) {
        if (window_ != nullptr)
            ::ShowWindow(window_, SW_SHOW);
        return;
    }
    loaded_ = true;
    hiddenOwner_.reset(HiddenOwner());
    const std::vector<WORD> dialogTemplate = EmptyDialogTemplate();
    window_ = ::CreateDialogIndirectParamW(
        ThisModule(), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
        hiddenOwner_.get(), &FNotResponding::DialogProcedure, reinterpret_cast<LPARAM>(this));
    if (window_ == nullptr)
        return;
    ::ShowWindow(window_, SW_SHOW);
    ::SetForegroundWindow(window_);
    ::SetFocus(Item(kCancelId));
}

INT_PTR CALLBACK FNotResponding::DialogProcedure(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto* dialog = reinterpret_cast<FNotResponding*>(lParam);
        dialog->window_ = window;
    }
    auto* dialog = reinterpret_cast<FNotResponding*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (dialog == nullptr)
        return FALSE;
    const INT_PTR result = dialog->OnMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, DWLP_USER, 0);
        dialog->Destroyed();
    }
    return result;
}

void FNotResponding::CreateControls() {
    const TwipsScale scale;
    // The client area as designed.
    RECT frame{0, 0, scale.X(5295), scale.Y(3345)};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE)),
                         FALSE, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    image1_ = std::make_unique<PictureBox>(window_, scale.Rect(180, 180, 480, 480));
    designedIcon_ = ComputerIconHandle(32);
    image1_->SetPicture(MCreatePicture::PictureFromIcon(
        IconHandle{reinterpret_cast<std::uintptr_t>(designedIcon_.get())},
        MCreatePicture::kPictureIcon, 0, 0));
    Control(window_, L"STATIC", kNotRespondingText, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kLabel1Id,
            scale.Rect(960, 240, 4245, 435));
    Control(window_, L"STATIC", kReturnText, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kLabel2Id,
            scale.Rect(960, 780, 3825, 615));
    Control(window_, PROGRESS_CLASSW, "", 0, kProgressBarId, scale.Rect(960, 840, 3795, 255));
    Control(window_, L"STATIC", kLoseDataText, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kLabel3Id,
            scale.Rect(960, 1500, 4065, 855));
    // Made in tab order: "Cancel" first, the default button.
    Control(window_, L"BUTTON", kCancelCaption, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
            kCancelId, scale.Rect(4020, 2760, 1035, 375));
    Control(window_, L"BUTTON", kEndNowCaption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kEndNowId,
            scale.Rect(2820, 2760, 1035, 375));
    ::SendMessageW(window_, DM_SETDEFID, kCancelId, 0);
    SetFontOnChildren(window_,
                      reinterpret_cast<HFONT>(::SendMessageW(window_, WM_GETFONT, 0, 0)));
}

void FNotResponding::Form_Load() {
    ::SetWindowTextW(window_, WideFromUtf8(question_.Caption()).c_str());
    if (question_.hIcon())
        image1_->SetPicture(
            MCreatePicture::PictureFromIcon(question_.hIcon(), MCreatePicture::kPictureIcon, 0, 0));
    // No icon of its own.
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, 0);
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, 0);
    const TwipsScale scale;
    HWND label2 = Item(kLabel2Id);
    const RECT place = PlaceInParent(label2);
    ::SetWindowPos(label2, nullptr, place.left, place.top + scale.Y(30), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    ::SetWindowTextW(Item(kLabel1Id), WideFromUtf8(question_.FirstLine()).c_str());
    question_.Load();
    if (question_.HasCountdown()) {
        ::ShowWindow(label2, SW_HIDE);
        HWND bar = Item(kProgressBarId);
        ::ShowWindow(bar, SW_SHOW);
        ::SendMessageW(bar, PBM_SETRANGE32, 0, question_.BarMaximum());
        ::SendMessageW(bar, PBM_SETPOS, 0, 0);
        timerRunning_ = ::SetTimer(window_, kTimerId, kCountdownTickMs, nullptr) != 0;
    }
}

INT_PTR FNotResponding::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
    case WM_INITDIALOG:
        CreateControls();
        Form_Load();
        ::SetFocus(Item(kCancelId));
        // The focus is set here.
        return FALSE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == 0) {
            if (LOWORD(wParam) == kEndNowId)
                Command1_Click(0);
            else if (LOWORD(wParam) == kCancelId)
                Command1_Click(1);
        }
        return TRUE;
    case WM_TIMER:
        if (wParam == kTimerId)
            Timer1_Timer();
        return TRUE;
    case WM_CLOSE:
        // The close box, the system menu or Alt+F4.
        question_.ClosedByUser();
        ::DestroyWindow(window_);
        return TRUE;
    default:
        return FALSE;
    }
}

void FNotResponding::Command1_Click(int index) {
    question_.Click(index);
    if (window_ != nullptr)
        ::ShowWindow(window_, SW_HIDE);
}

void FNotResponding::Timer1_Timer() {
    const bool answered = question_.Tick();
    if (window_ != nullptr)
        ::SendMessageW(Item(kProgressBarId), PBM_SETPOS, question_.BarValue(), 0);
    if (answered) {
        StopTimer();
        if (window_ != nullptr)
            ::ShowWindow(window_, SW_HIDE);
    }
}

void FNotResponding::SetCancelled(bool cancelled) {
    question_.SetCancelled(cancelled);
    if (window_ != nullptr)
        ::ShowWindow(window_, SW_HIDE);
}

bool FNotResponding::IsVisible() const {
    return window_ != nullptr && ::IsWindowVisible(window_);
}

void FNotResponding::Unload() {
    if (window_ != nullptr)
        ::DestroyWindow(window_);
    question_.Unloaded();
}

void FNotResponding::StopTimer() {
    if (timerRunning_ && window_ != nullptr)
        ::KillTimer(window_, kTimerId);
    timerRunning_ = false;
}

void FNotResponding::Destroyed() {
    timerRunning_ = false;
    question_.Unloaded();
    window_ = nullptr;
    image1_.reset();
}

} // namespace vellmark::win32_ui

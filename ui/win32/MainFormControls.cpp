// SPDX-License-Identifier: MIT
#include "ui/win32/MainFormControls.h"

#include "platform/win32/WideText.h"
#include "ui/win32/WindowClass.h"

namespace vellmark::win32_ui {

// Lets the form read and move the main window's controls in twips while Win32 works in pixels.
// Readings convert a control's pixel rectangle, and moves convert back and leave Z order and
// activation alone. The object keeps only references and handles, so the window and its controls
// must exist while it is used.
MainFormControls::MainFormControls(HWND window, const win32_ui::TabStrip& tabStrip,
                                   win32_ui::Frame& frame, HWND list, HWND button)
    : window_(window), tabStrip_(tabStrip), frame_(frame), list_(list), button_(button) {}

double MainFormControls::ScaleWidth() const {
    RECT client{};
    ::GetClientRect(window_, &client);
    // A client rectangle starts at 0, 0, so its right edge is the width.
    return scale_.TwipsX(client.right);
}

double MainFormControls::ScaleHeight() const {
    RECT client{};
    ::GetClientRect(window_, &client);
    return scale_.TwipsY(client.bottom);
}

TwipsRect MainFormControls::TabStrip() const {
    return TwipsOf(scale_, PlaceInParent(tabStrip_.Handle()));
}

void MainFormControls::MoveTabStrip(const TwipsRect& place) {
    Move(tabStrip_.Handle(), place);
}

TwipsRect MainFormControls::TabClientArea() const {
    return TwipsOf(scale_, tabStrip_.ClientArea());
}

TwipsRect MainFormControls::Frame() const {
    return TwipsOf(scale_, PlaceInParent(frame_.Handle()));
}

void MainFormControls::MoveFrame(const TwipsRect& place) {
    Move(frame_.Handle(), place);
}

TwipsRect MainFormControls::List() const {
    return TwipsOf(scale_, PlaceInParent(list_));
}

void MainFormControls::MoveList(const TwipsRect& place) {
    // The list is a child of the frame, so its place counts from the frame's client area, not the
    // window's.
    Move(list_, place);
}

TwipsRect MainFormControls::Button() const {
    return TwipsOf(scale_, PlaceInParent(button_));
}

void MainFormControls::MoveButton(double left, double top) {
    ::SetWindowPos(button_, nullptr, scale_.X(left), scale_.Y(top), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainFormControls::Move(HWND control, const TwipsRect& place) const {
    // SetWindowPos takes a width and a height, hence the differences of the edges below.
    const RECT pixels = RectOf(scale_, place);
    ::SetWindowPos(control, nullptr, pixels.left, pixels.top, pixels.right - pixels.left,
                   pixels.bottom - pixels.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The frame paints with the window class's background brush.
void MainFormControls::BlendFrameWithForm() {
    frame_.SetBackground(reinterpret_cast<HBRUSH>(::GetClassLongPtrW(window_, GCLP_HBRBACKGROUND)));
}

// Returns only when the user closes the box. Meanwhile the box runs its own message loop, so timer
// ticks still reach the main window.
void MainFormControls::ShowMessage(std::string_view caption, std::string_view message) {
    // A message box shows its text as it is: no markup, no access keys.
    ::MessageBoxW(window_, win32_backend::WideFromUtf8(message).c_str(),
                  win32_backend::WideFromUtf8(caption).c_str(), MB_OK | MB_ICONWARNING);
}

} // namespace vellmark::win32_ui

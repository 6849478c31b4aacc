// SPDX-License-Identifier: MIT
#include "ui/win32/Frame.h"

namespace vellmark::win32_ui {

namespace {

// Makes the child window that carries the list and the button, fills it with an exchangeable
// brush, and relays its children's commands and notifications to its own parent.
constexpr wchar_t kFrameClass[] = L"VellmarkFrame";

} // namespace

// The designed colour, until the main window gives the frame its own at
// load.
Frame::Frame(HWND parent, const RECT& place)
    : designedBackground_(::CreateSolidBrush(RGB(0xC0, 0xFF, 0xFF))),
      background_(designedBackground_.get()) {
    // The class has no brush, because WM_ERASEBKGND paints with the one set on each frame.
    RegisterTargetClass(kFrameClass, nullptr);
    window_ = CreateTargetWindow(WS_EX_CONTROLPARENT, kFrameClass, L"Frame1",
                                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, place,
                                 parent, *this);
}

Frame::~Frame() {
    if (::IsWindow(window_))
        ::DestroyWindow(window_);
}

void Frame::SetBackground(HBRUSH brush) {
    background_ = brush;
    ::InvalidateRect(window_, nullptr, TRUE);
}

LRESULT Frame::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: {
        RECT area{};
        ::GetClientRect(window, &area);
        ::FillRect(reinterpret_cast<HDC>(wParam), &area, background_);
        return 1;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
        // Controls notify their direct parent, which is this frame. Without the relay the main
        // window would miss button clicks and list events; the sender gets the parent's answer
        // back.
        return ::SendMessageW(::GetParent(window), message, wParam, lParam);
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace vellmark::win32_ui

// SPDX-License-Identifier: MIT
#include "ui/win32/WindowClass.h"

namespace vellmark::win32_ui {

namespace {

// Windows can send messages before WM_NCCREATE, such as WM_GETMINMAXINFO; the user data is still 0
// then, and they get the default handling.
LRESULT CALLBACK TargetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* target = reinterpret_cast<MessageTarget*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // The target was read before the slot is cleared, so it still receives WM_NCDESTROY itself,
    // while anything later falls to DefWindowProcW.
    if (message == WM_NCDESTROY)
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (target == nullptr)
        return ::DefWindowProcW(window, message, wParam, lParam);
    return target->OnMessage(window, message, wParam, lParam);
}

} // namespace

HINSTANCE ThisModule() {
    return ::GetModuleHandleW(nullptr);
}

void RegisterTargetClass(const wchar_t* name, HBRUSH background) {
    WNDCLASSEXW windowClass{};
    // A name that is already registered returns here, so the background given in a later call has
    // no effect.
    if (::GetClassInfoExW(ThisModule(), name, &windowClass))
        return;
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = TargetProcedure;
    windowClass.hInstance = ThisModule();
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    ::RegisterClassExW(&windowClass);
}

// The window keeps only the address of target and does not own it, so the object has to outlive
// the window. The place holds edges, while the call wants a size: left 10 and right 110 make a
// width of 100.
HWND CreateTargetWindow(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                        const RECT& place, HWND parent, MessageTarget& target) {
    return ::CreateWindowExW(exStyle, className, title, style, place.left, place.top,
                             place.right - place.left, place.bottom - place.top, parent, nullptr,
                             ThisModule(), &target);
}

RECT PlaceInParent(HWND window) {
    RECT place{};
    ::GetWindowRect(window, &place);
    // GetParent returns the owner for an owned popup, so the style is checked as well; without it
    // a popup's screen place would be shifted into its owner's client area.
    if (HWND parent = ::GetParent(window);
        parent != nullptr && (::GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD))
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

} // namespace vellmark::win32_ui

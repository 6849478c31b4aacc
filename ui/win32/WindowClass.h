// SPDX-License-Identifier: MIT
// Windows whose messages go to an object: the class's window procedure
// hands each message to the object given when the window was made.
#pragma once

#include "platform/win32/WindowsApi.h"

namespace vellmark::win32_ui {

class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    // The object's answer to a message; DefWindowProcW for what it does
    // not handle.
    virtual LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Registers a class of such windows once per process; later calls with the
// same name keep the first registration.
void RegisterTargetClass(const wchar_t* name, HBRUSH background);

// Makes a window of a registered class whose messages go to target, from
// the first one (WM_NCCREATE) on; none reach it after WM_NCDESTROY.
HWND CreateTargetWindow(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                        const RECT& place, HWND parent, MessageTarget& target);

// A window's place in its parent's client area (the screen's for a
// top-level window).
RECT PlaceInParent(HWND window);

// The module of this program.
HINSTANCE ThisModule();

} // namespace vellmark::win32_ui

// SPDX-License-Identifier: MIT
// What the window helpers share: a window of a class of their own, the
// message loop, and the watch on the test that started them, so that no
// helper outlives its test.
#pragma once

#include <cwchar>
#include <windows.h>

namespace helper {

// Exit codes: the unowned window was closed; the owned one was asked too;
// the test that started the helper has gone.
inline constexpr int kMainClosed = 40;
inline constexpr int kOwnedAsked = 41;
inline constexpr int kParentGone = 3;

// The process that "--parent=PID" names, opened for waiting; null without.
inline HANDLE ParentFrom(const wchar_t* commandLine) {
    const wchar_t* option = std::wcsstr(commandLine, L"--parent=");
    if (option == nullptr)
        return nullptr;
    const DWORD pid = std::wcstoul(option + 9, nullptr, 10);
    return OpenProcess(SYNCHRONIZE, FALSE, pid);
}

// The window procedure of a helper that closes when asked: WM_CLOSE
// destroys the window, and the program exits with kMainClosed.
inline LRESULT CALLBACK QuitWhenDestroyed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(kMainClosed);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window of a class registered for it; owned by owner, if any.
inline HWND MakeWindow(HINSTANCE instance, const wchar_t* className, WNDPROC procedure,
                       HWND owner = nullptr) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, className, className, WS_OVERLAPPEDWINDOW, 40, 40, 240, 120, owner,
                           nullptr, instance, nullptr);
}

// Handles messages until WM_QUIT (whose code it gives) or until the parent
// process ends.
inline int RunMessageLoop(HANDLE parent) {
    const DWORD count = parent != nullptr ? 1 : 0;
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(count, &parent, FALSE, INFINITE, QS_ALLINPUT);
        if (count == 1 && woken == WAIT_OBJECT_0)
            return kParentGone;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return static_cast<int>(message.wParam);
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace helper

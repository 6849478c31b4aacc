// SPDX-License-Identifier: MIT
// A program with one top-level window that ignores WM_CLOSE: it runs on
// until it is terminated (or its parent goes).
#include "HelperWindow.h"

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
    const HANDLE parent = helper::ParentFrom(commandLine);
    ShowWindow(helper::MakeWindow(instance, L"VellmarkIgnores", Procedure), show);
    return helper::RunMessageLoop(parent);
}

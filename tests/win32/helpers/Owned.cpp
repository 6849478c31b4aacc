// SPDX-License-Identifier: MIT
// A program whose only visible window is owned by a hidden unowned one.
// WM_CLOSE to the owned window is noted and ignored; WM_CLOSE to the owner
// ends the program a moment later (so that requests already on their way
// arrive first), with kMainClosed, or kOwnedAsked if the owned window was
// asked to close too.
#include "HelperWindow.h"

namespace {

constexpr UINT_PTR kExitTimer = 1;
constexpr UINT kExitDelayMs = 300;

LRESULT CALLBACK OwnerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        SetTimer(window, kExitTimer, kExitDelayMs, nullptr);
        return 0;
    }
    if (message == WM_TIMER && wParam == kExitTimer) {
        const bool ownedAsked = GetWindowLongPtrW(window, GWLP_USERDATA) != 0;
        PostQuitMessage(ownedAsked ? helper::kOwnedAsked : helper::kMainClosed);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK OwnedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        SetWindowLongPtrW(GetWindow(window, GW_OWNER), GWLP_USERDATA, 1);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
    const HANDLE parent = helper::ParentFrom(commandLine);
    const HWND owner = helper::MakeWindow(instance, L"VellmarkOwner", OwnerProcedure);
    ShowWindow(helper::MakeWindow(instance, L"VellmarkOwned", OwnedProcedure, owner), show);
    return helper::RunMessageLoop(parent);
}

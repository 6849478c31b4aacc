// A program with one top-level window that is never shown; it closes when
// asked, exiting with kMainClosed.
#include "HelperWindow.h"

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(helper::kMainClosed);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const HANDLE parent = helper::ParentFrom(commandLine);
    helper::MakeWindow(instance, L"VellmarkHidden", Procedure);
    return helper::RunMessageLoop(parent);
}

// A program with one top-level window, shown with the show-window code it
// was started with, that closes when asked: WM_CLOSE destroys the window
// and the program exits with kMainClosed.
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

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
    const HANDLE parent = helper::ParentFrom(commandLine);
    ShowWindow(helper::MakeWindow(instance, L"VellmarkCloses", Procedure), show);
    return helper::RunMessageLoop(parent);
}

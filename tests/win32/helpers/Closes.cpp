// SPDX-License-Identifier: MIT
// A program with one top-level window, shown with the show-window code it
// was started with, that closes when asked: WM_CLOSE destroys the window
// and the program exits with kMainClosed.
#include "HelperWindow.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
    const HANDLE parent = helper::ParentFrom(commandLine);
    ShowWindow(helper::MakeWindow(instance, L"VellmarkCloses", helper::QuitWhenDestroyed), show);
    return helper::RunMessageLoop(parent);
}

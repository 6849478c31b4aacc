// SPDX-License-Identifier: MIT
// A program with one top-level window that is never shown; it closes when
// asked, exiting with kMainClosed.
#include "HelperWindow.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const HANDLE parent = helper::ParentFrom(commandLine);
    helper::MakeWindow(instance, L"VellmarkHidden", helper::QuitWhenDestroyed);
    return helper::RunMessageLoop(parent);
}

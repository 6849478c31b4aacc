// SPDX-License-Identifier: MIT
// vellmark-procmgr.exe: shows the main window and runs until it is closed.
#include "ending/EndingUi.h"
#include "platform/win32/WindowsApi.h"
#include "ui/win32/FProcMgr.h"
#include "ui/win32/MessagePump.h"
#include "ui/win32/Win32EndingUi.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    vellmark::win32_ui::Win32EndingUi endingUi;
    const vellmark::ScopedEndingUi installed(endingUi);
    vellmark::win32_ui::FProcMgr window;
    window.SetEndsProgramOnClose(true);
    window.Show(showCommand);
    return vellmark::win32_ui::RunMessageLoop();
}

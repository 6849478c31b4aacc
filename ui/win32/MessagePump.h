// SPDX-License-Identifier: MIT
// Taking messages off this thread's queue and handing them on, with the
// keyboard interface of dialogs (Tab, Enter, Esc, access keys) for every
// top-level window.
#pragma once

#include "platform/win32/WindowsApi.h"

namespace vellmark::win32_ui {

// Hands one message to its window.
void DispatchWithDialogKeys(MSG& message);

// Handles every message waiting in the queue, then returns. A WM_QUIT
// stops it: it is put back for the loop that ends the program, and the
// result is true.
bool PumpPendingMessages();

// Runs until WM_QUIT; gives its exit code.
int RunMessageLoop();

} // namespace vellmark::win32_ui

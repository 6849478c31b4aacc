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

// Drops the keyboard and mouse messages (client and non-client) waiting in
// this thread's queue: input given while the thread did not handle its
// messages, which the user typed or clicked without seeing any answer to
// it. Every other message stays, and a WM_QUIT taken on the way is put
// back.
void DiscardPendingInput();

// Runs until WM_QUIT; gives its exit code.
int RunMessageLoop();

} // namespace vellmark::win32_ui

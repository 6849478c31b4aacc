// SPDX-License-Identifier: MIT
#include "ui/win32/MessagePump.h"

namespace vellmark::win32_ui {

// Takes messages off the thread's queue, offers them to the dialog key handling of their top-level
// window, and dispatches what that did not use. A message without a window skips the dialog step.
void DispatchWithDialogKeys(MSG& message) {
    if (message.hwnd != nullptr) {
        HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
        if (root != nullptr && ::IsDialogMessageW(root, &message))
            return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

bool PumpPendingMessages() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return true;
        }
        DispatchWithDialogKeys(message);
    }
    return false;
}

int RunMessageLoop() {
    MSG message{};
    BOOL got = FALSE;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
        // GetMessageW gives -1 on an error, when message holds nothing to dispatch.
        if (got == -1)
            return 1;
        DispatchWithDialogKeys(message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace vellmark::win32_ui

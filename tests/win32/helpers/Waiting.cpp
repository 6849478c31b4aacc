// SPDX-License-Identifier: MIT
// A console program that waits: until its parent ("--parent=PID") ends,
// or for ever without one. It never outlives the test that started it.
#include "HelperWindow.h"

int wmain() {
    const HANDLE parent = helper::ParentFrom(GetCommandLineW());
    if (parent == nullptr) {
        Sleep(INFINITE);
        return 0;
    }
    WaitForSingleObject(parent, INFINITE);
    return helper::kParentGone;
}

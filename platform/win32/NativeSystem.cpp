// SPDX-License-Identifier: MIT
#include "platform/NativeSystem.h"

#include "platform/win32/Win32System.h"

namespace vellmark {

System& NativeSystem() {
    static win32_backend::Win32System system;
    return system;
}

// The process calls of Windows answer from the kernel's own tables: there
// is nothing to read ahead.
void LookAheadAtProcesses() {}

// Windows keeps no files open on processes here and has no such limit.
void RaiseOpenFileLimit() {}

} // namespace vellmark

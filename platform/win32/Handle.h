// SPDX-License-Identifier: MIT
// The seam's handles as the Windows handles they hold.
#pragma once

#include "platform/Handles.h"
#include "platform/win32/WindowsApi.h"

namespace vellmark::win32_backend {

// Casts between the seam's handles and the Windows handle types. No handle is duplicated or closed
// here, so whoever had to close one still has to.
inline HANDLE NativeHandle(ProcessHandle handle) {
    return reinterpret_cast<HANDLE>(handle.value);
}
inline ProcessHandle SeamHandle(HANDLE handle) {
    return ProcessHandle{reinterpret_cast<std::uintptr_t>(handle)};
}
inline HWND NativeWindow(WindowHandle window) {
    return reinterpret_cast<HWND>(window.value);
}
inline WindowHandle SeamWindow(HWND window) {
    return WindowHandle{reinterpret_cast<std::uintptr_t>(window)};
}
// ModuleHandle is cast directly, with no value member to unwrap.
inline HMODULE NativeModule(ModuleHandle module) {
    return reinterpret_cast<HMODULE>(module);
}

} // namespace vellmark::win32_backend

// SPDX-License-Identifier: MIT
// The top-level windows (user32).
#include "platform/win32/Handle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/WindowsApi.h"

#include <exception>

namespace vellmark::win32_backend {

namespace {

// The enumeration's state: the caller's function, and what it raised,
// which must not pass through user32's frames.
struct WindowEnumeration {
    const std::function<bool(WindowHandle)>& callback;
    std::exception_ptr raised;
};

// Here true goes on to the next window and false stops, the reverse of the VdmLibrary callbacks.
BOOL CALLBACK OnWindow(HWND window, LPARAM user) {
    auto& enumeration = *reinterpret_cast<WindowEnumeration*>(user);
    try {
        return enumeration.callback(SeamWindow(window)) ? TRUE : FALSE;
    } catch (...) {
        enumeration.raised = std::current_exception();
        // Ends the enumeration at once; EnumWindows raises the exception after user32 has
        // returned.
        return FALSE;
    }
}

} // namespace

// The system call's result is not read: it is FALSE for a failure and also when the callback
// stopped. The :: on the call is needed, as the bare name would find this member.
void Win32System::EnumWindows(const std::function<bool(WindowHandle)>& callback) {
    WindowEnumeration enumeration{callback, nullptr};
    ::EnumWindows(OnWindow, reinterpret_cast<LPARAM>(&enumeration));
    if (enumeration.raised)
        std::rethrow_exception(enumeration.raised);
}

std::uint32_t Win32System::GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) {
    DWORD process = 0;
    const DWORD thread = ::GetWindowThreadProcessId(NativeWindow(window), &process);
    // A thread of 0 means the call failed, for instance on a window already destroyed; the process
    // is then 0 too. A caller that wants only the thread passes null.
    if (processID != nullptr)
        *processID = thread != 0 ? static_cast<std::int32_t>(process) : 0;
    return thread;
}

std::intptr_t Win32System::GetWindowLong(WindowHandle window, int index) {
    return ::GetWindowLongPtrW(NativeWindow(window), index);
}

bool Win32System::PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) {
    // Only queues the message: true does not mean that the window has handled it.
    return ::PostMessageW(NativeWindow(window), message, wParam, lParam) != FALSE;
}

bool Win32System::IsWindowVisible(WindowHandle window) {
    return ::IsWindowVisible(NativeWindow(window)) != FALSE;
}

std::string Win32System::GetClassName(WindowHandle window) {
    // A class name has at most 256 characters.
    wchar_t buffer[257] = {};
    // The count leaves out the NUL, so 257 fits the longest name and its end.
    const int length = ::GetClassNameW(NativeWindow(window), buffer, 257);
    if (length <= 0)
        return "";
    return Utf8FromWide({buffer, static_cast<std::size_t>(length)});
}

} // namespace vellmark::win32_backend

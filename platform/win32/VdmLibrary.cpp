// SPDX-License-Identifier: MIT
#include "platform/win32/VdmLibrary.h"

#include "platform/ErrorCodes.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsApi.h"

#include <exception>
#include <string>

namespace vellmark::win32_backend {

namespace {

// The library's functions and callbacks, as its header declares them.
using ProcessEnumProc = BOOL(WINAPI*)(DWORD processId, DWORD attributes, LPARAM user);
using TaskEnumProcEx = BOOL(WINAPI*)(DWORD threadId, WORD hMod16, WORD hTask16, char* moduleName,
                                     char* fileName, LPARAM user);
using EnumProcessWowFn = INT(WINAPI*)(ProcessEnumProc callback, LPARAM user);
using EnumTaskWowExFn = INT(WINAPI*)(DWORD processId, TaskEnumProcEx callback, LPARAM user);
using TerminateTaskWowFn = BOOL(WINAPI*)(DWORD processId, WORD hTask16);

// Nothing checks Fn against the function behind the pointer, so each use must name the alias that
// matches the export, calling convention included.
template <class Fn> Fn As(void* function) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(function));
}

// Null when the library has no such export; the public methods test for that before calling. As
// void* the pointer can be kept in a header free of Windows types.
void* Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(module, name));
}

// A callback's state: the caller's function, and what it raised, which must
// not pass through the library's frames.
template <class Callback> struct Enumeration {
    const Callback& callback;
    std::exception_ptr raised;
};

BOOL WINAPI OnHost(DWORD processId, DWORD attributes, LPARAM user) {
    auto& enumeration = *reinterpret_cast<Enumeration<VdmLibrary::HostCallback>*>(user);
    try {
        return enumeration.callback(static_cast<std::int32_t>(processId), attributes) ? TRUE
                                                                                      : FALSE;
    } catch (...) {
        // Kept for EnumProcessWOW to raise again once the library has returned. The TRUE below
        // stops the enumeration, so no later host can overwrite it.
        enumeration.raised = std::current_exception();
        return TRUE;
    }
}

BOOL WINAPI OnTask(DWORD threadId, WORD hMod16, WORD hTask16, char* moduleName, char* fileName,
                   LPARAM user) {
    auto& enumeration = *reinterpret_cast<Enumeration<VdmLibrary::TaskCallback>*>(user);
    try {
        // Conversion allocates and can throw, so it stays inside the try. Null names become empty
        // text. The callback gets views of these two locals and must copy what it wants to keep.
        const std::string module = Utf8FromAnsi(moduleName != nullptr ? moduleName : "");
        const std::string file = Utf8FromAnsi(fileName != nullptr ? fileName : "");
        return enumeration.callback(threadId, hMod16, hTask16, module, file) ? TRUE : FALSE;
    } catch (...) {
        enumeration.raised = std::current_exception();
        return TRUE;
    }
}

} // namespace

VdmLibrary::VdmLibrary() {
    // By its full path in the system folder, never from the program's or
    // the current folder.
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH + 1);
    // On success the length leaves out the NUL; for a buffer too small it is the size needed. With
    // room for 261 characters, 19 for C:\Windows\system32 passes, while 300 would mean the path
    // did not fit.
    if (length == 0 || length > MAX_PATH)
        return;
    const std::wstring path = std::wstring(folder, length) + L"\\vdmdbg.dll";
    const HMODULE module = ::LoadLibraryW(path.c_str());
    if (module == nullptr)
        return;
    // Set only after a successful load. Each lookup can still fail alone, and its null pointer
    // then turns off just that one service.
    module_ = module;
    enumProcessWow_ = Lookup(module, "VDMEnumProcessWOW");
    enumTaskWowEx_ = Lookup(module, "VDMEnumTaskWOWEx");
    terminateTaskWow_ = Lookup(module, "VDMTerminateTaskWOW");
}

VdmLibrary::~VdmLibrary() {
    if (module_ != nullptr)
        ::FreeLibrary(static_cast<HMODULE>(module_));
}

void VdmLibrary::EnumProcessWOW(const HostCallback& callback) const {
    if (enumProcessWow_ == nullptr)
        return;
    Enumeration<HostCallback> enumeration{callback, nullptr};
    As<EnumProcessWowFn>(enumProcessWow_)(OnHost, reinterpret_cast<LPARAM>(&enumeration));
    if (enumeration.raised)
        std::rethrow_exception(enumeration.raised);
}

void VdmLibrary::EnumTaskWOWEx(std::int32_t processID, const TaskCallback& callback) const {
    if (enumTaskWowEx_ == nullptr)
        return;
    Enumeration<TaskCallback> enumeration{callback, nullptr};
    // The state lives in this stack frame and travels as the LPARAM. OnTask casts it back to the
    // same Enumeration type, so the two must change together.
    As<EnumTaskWowExFn>(enumTaskWowEx_)(static_cast<DWORD>(processID), OnTask,
                                        reinterpret_cast<LPARAM>(&enumeration));
    if (enumeration.raised)
        std::rethrow_exception(enumeration.raised);
}

bool VdmLibrary::TerminateTaskWOW(std::int32_t processID, std::uint16_t hTask16) const {
    // No library call is made here, so the last error promised with false has to be set by hand;
    // otherwise the library's own error stands.
    if (terminateTaskWow_ == nullptr) {
        ::SetLastError(kErrorInvalidParameter);
        return false;
    }
    return As<TerminateTaskWowFn>(terminateTaskWow_)(static_cast<DWORD>(processID), hTask16) !=
           FALSE;
}

} // namespace vellmark::win32_backend

// SPDX-License-Identifier: MIT
// The Win32 backend of the system seam: the Windows calls themselves, in
// their wide forms, with UTF-8 text at the seam. A process handle is a
// HANDLE, a window handle an HWND; the last error is the system's own.
#pragma once

#include "platform/System.h"
#include "platform/win32/VdmLibrary.h"

namespace vellmark::win32_backend {

class Win32System final : public System {
public:
    int PlatformId() override;

    ProcessHandle OpenProcess(std::uint32_t access, bool inherit, std::int32_t pid) override;
    void CloseHandle(ProcessHandle handle) override;
    // Windows does not say how long the list is when it fills the buffer:
    // a full buffer is reported as too small, with room to grow.
    bool EnumProcesses(std::span<std::int32_t> ids, std::uint32_t& bytesNeeded) override;
    // Windows succeeds when the list does not fit; here that is a failure
    // with the needed size, as the seam promises.
    bool EnumProcessModules(ProcessHandle process, std::span<ModuleHandle> modules,
                            std::uint32_t& bytesNeeded) override;
    std::string GetModuleBaseName(ProcessHandle process, ModuleHandle module) override;
    std::string GetModuleFileNameEx(ProcessHandle process, ModuleHandle module) override;
    // Module 0 is the executable's module, as for the names.
    bool GetModuleInformation(ProcessHandle process, ModuleHandle module,
                              ModuleInfo& info) override;
    bool GetProcessMemoryInfo(ProcessHandle process, MemoryCounters& counters) override;
    bool QueryFullProcessImageName(ProcessHandle process, std::string& path) override;
    // NtQuerySystemInformation's process list, with each one's counters.
    bool QuerySystemProcessList(std::vector<ListedProcess>& processes) override;
    bool TerminateProcess(ProcessHandle process, std::uint32_t exitCode) override;
    std::uint32_t WaitForSingleObject(ProcessHandle process, std::uint32_t timeoutMs) override;
    // The creation time of GetProcessTimes: 100 ns since 1601.
    bool GetProcessCreationTime(ProcessHandle process, std::uint64_t& creationTime) override;
    std::string GetSystemDirectory() override;

    bool GetFileDisplayName(std::string_view path, std::string& displayName) override;
    // CreateProcessW with the show-window code; no handle of the new
    // process is kept.
    std::int32_t LaunchProgram(std::string_view commandLine, int showWindow) override;

    // CompareStringEx with the user's locale and NORM_IGNORECASE; text it
    // refuses compares by its UTF-16 code units, case ignored.
    int CompareStringEx(std::string_view a, std::string_view b) override;
    std::string FormatMessage(std::uint32_t code) override;
    // The separators of the user's locale, read anew on every call.
    NumberFormat UserNumberFormat() override;
    // OutputDebugStringW, one line each.
    void TraceDiagnostic(std::string_view line) override;

    bool SetPriorityClass(ProcessHandle process, std::uint32_t priorityClass) override;
    std::uint32_t GetPriorityClass(ProcessHandle process) override;

    void EnumWindows(const std::function<bool(WindowHandle)>& callback) override;
    std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) override;
    std::intptr_t GetWindowLong(WindowHandle window, int index) override;
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    bool IsWindowVisible(WindowHandle window) override;
    std::string GetClassName(WindowHandle window) override;
    // Windows asks by window close requests alone: nothing to do.
    void CloseWindowlessProcess(std::int32_t) override {}
    bool IsDisplayClient(std::int32_t) override { return false; }

    void Sleep(std::uint32_t milliseconds) override;

    // Through VDMDBG.DLL where the system has it; without it no process
    // hosts 16-bit tasks.
    void
    VDMEnumProcessWOW(const std::function<bool(std::int32_t, std::uint32_t)>& callback) override;
    void VDMEnumTaskWOWEx(
        std::int32_t processID,
        const std::function<bool(std::uint32_t, std::uint16_t, std::uint16_t, std::string_view,
                                 std::string_view)>& callback) override;
    bool VDMTerminateTaskWOW(std::int32_t processID, std::uint16_t hTask16) override;

private:
    VdmLibrary vdm_;
};

} // namespace vellmark::win32_backend

// SPDX-License-Identifier: MIT
// Opening, enumerating, waiting for, ending and prioritising processes.
#include "platform/win32/Handle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/WindowsApi.h"

#include <algorithm>
#include <limits>

namespace vellmark::win32_backend {

namespace {

constexpr std::uint32_t kMaxBytes = std::numeric_limits<DWORD>::max();

// A buffer's size in bytes as the calls take it; larger buffers are used
// up to what a DWORD says.
DWORD SizeInBytes(std::size_t bytes) {
    return static_cast<DWORD>(std::min<std::size_t>(bytes, kMaxBytes));
}

} // namespace

int Win32System::PlatformId() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!::GetVersionExW(&version))
        return 0;
    return static_cast<int>(version.dwPlatformId);
}

ProcessHandle Win32System::OpenProcess(std::uint32_t access, bool inherit, std::int32_t pid) {
    return SeamHandle(::OpenProcess(access, inherit ? TRUE : FALSE, static_cast<DWORD>(pid)));
}

void Win32System::CloseHandle(ProcessHandle handle) {
    ::CloseHandle(NativeHandle(handle));
}

bool Win32System::EnumProcesses(std::span<std::int32_t> ids, std::uint32_t& bytesNeeded) {
    const DWORD size = SizeInBytes(ids.size_bytes() / sizeof(DWORD) * sizeof(DWORD));
    DWORD returned = 0;
    // Process IDs are DWORDs; the seam holds them signed, bit for bit.
    if (!::K32EnumProcesses(reinterpret_cast<DWORD*>(ids.data()), size, &returned)) {
        bytesNeeded = returned;
        return false;
    }
    if (returned < size) {
        bytesNeeded = returned;
        return true;
    }
    // A full buffer may have cut the list short. Ask for twice the room (at
    // least 1024 IDs), so that the caller's one retry finds space to spare.
    const std::uint64_t room = std::max<std::uint64_t>(std::uint64_t{size} * 2, 1024 * 4);
    bytesNeeded = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, kMaxBytes));
    ::SetLastError(kErrorInsufficientBuffer);
    return false;
}

bool Win32System::TerminateProcess(ProcessHandle process, std::uint32_t exitCode) {
    return ::TerminateProcess(NativeHandle(process), exitCode) != FALSE;
}

std::uint32_t Win32System::WaitForSingleObject(ProcessHandle process, std::uint32_t timeoutMs) {
    return ::WaitForSingleObject(NativeHandle(process), timeoutMs);
}

bool Win32System::GetProcessCreationTime(ProcessHandle process, std::uint64_t& creationTime) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!::GetProcessTimes(NativeHandle(process), &created, &exited, &kernel, &user))
        return false;
    creationTime = (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
    return true;
}

std::string Win32System::GetSystemDirectory() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return "";
    return Utf8FromWide({buffer, length});
}

bool Win32System::SetPriorityClass(ProcessHandle process, std::uint32_t priorityClass) {
    return ::SetPriorityClass(NativeHandle(process), priorityClass) != FALSE;
}

std::uint32_t Win32System::GetPriorityClass(ProcessHandle process) {
    return ::GetPriorityClass(NativeHandle(process));
}

void Win32System::Sleep(std::uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

void Win32System::VDMEnumProcessWOW(
    const std::function<bool(std::int32_t, std::uint32_t)>& callback) {
    vdm_.EnumProcessWOW(callback);
}

void Win32System::VDMEnumTaskWOWEx(
    std::int32_t processID,
    const std::function<bool(std::uint32_t, std::uint16_t, std::uint16_t, std::string_view,
                             std::string_view)>& callback) {
    vdm_.EnumTaskWOWEx(processID, callback);
}

bool Win32System::VDMTerminateTaskWOW(std::int32_t processID, std::uint16_t hTask16) {
    return vdm_.TerminateTaskWOW(processID, hTask16);
}

} // namespace vellmark::win32_backend

// SPDX-License-Identifier: MIT
// The modules of a process and its memory counters (PSAPI).
#include "platform/win32/Handle.h"
#include "platform/win32/MemoryCountersOf.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/WindowsApi.h"

#include <algorithm>
#include <limits>
#include <string>

namespace vellmark::win32_backend {

namespace {

// The longest path Windows has, in characters.
constexpr DWORD kLongestPath = 32768;

// A module name through one of the two name calls, in a buffer that grows
// while the call may have cut the name short.
template <class Call> std::string ModuleText(Call call) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = call(buffer.data(), size);
        if (length == 0)
            return "";
        if (length < size - 1 || size >= kLongestPath)
            return Utf8FromWide({buffer.data(), std::min(length, size)});
        buffer.assign(std::size_t{size} * 2, L'\0');
    }
}

// The executable's module: the first that the enumeration lists.
HMODULE ExecutableModule(HANDLE process) {
    HMODULE first = nullptr;
    DWORD needed = 0;
    if (!::K32EnumProcessModules(process, &first, sizeof first, &needed) || needed == 0)
        return nullptr;
    return first;
}

} // namespace

bool Win32System::EnumProcessModules(ProcessHandle process, std::span<ModuleHandle> modules,
                                     std::uint32_t& bytesNeeded) {
    static_assert(sizeof(ModuleHandle) == sizeof(HMODULE));
    const DWORD size = static_cast<DWORD>(
        std::min<std::size_t>(modules.size_bytes() / sizeof(HMODULE) * sizeof(HMODULE),
                              std::numeric_limits<DWORD>::max()));
    DWORD needed = 0;
    // All modules, 32-bit ones too: a 32-bit process seen from this 64-bit
    // program would otherwise show only its executable and the 64-bit
    // layer under it.
    if (!::K32EnumProcessModulesEx(NativeHandle(process),
                                   reinterpret_cast<HMODULE*>(modules.data()), size, &needed,
                                   LIST_MODULES_ALL)) {
        bytesNeeded = needed;
        return false;
    }
    bytesNeeded = needed;
    if (needed > size) {
        ::SetLastError(kErrorInsufficientBuffer);
        return false;
    }
    return true;
}

std::string Win32System::GetModuleBaseName(ProcessHandle process, ModuleHandle module) {
    return ModuleText([&](wchar_t* buffer, DWORD size) {
        return ::K32GetModuleBaseNameW(NativeHandle(process), NativeModule(module), buffer, size);
    });
}

std::string Win32System::GetModuleFileNameEx(ProcessHandle process, ModuleHandle module) {
    return ModuleText([&](wchar_t* buffer, DWORD size) {
        return ::K32GetModuleFileNameExW(NativeHandle(process), NativeModule(module), buffer, size);
    });
}

bool Win32System::GetModuleInformation(ProcessHandle process, ModuleHandle module,
                                       ModuleInfo& info) {
    const HANDLE native = NativeHandle(process);
    HMODULE handle = NativeModule(module);
    if (handle == nullptr && (handle = ExecutableModule(native)) == nullptr)
        return false;
    MODULEINFO found{};
    if (!::K32GetModuleInformation(native, handle, &found, sizeof found))
        return false;
    info.BaseOfDll = reinterpret_cast<std::uintptr_t>(found.lpBaseOfDll);
    info.SizeOfImage = found.SizeOfImage;
    info.EntryPoint = reinterpret_cast<std::uintptr_t>(found.EntryPoint);
    return true;
}

bool Win32System::GetProcessMemoryInfo(ProcessHandle process, MemoryCounters& counters) {
    PROCESS_MEMORY_COUNTERS found{};
    found.cb = sizeof found;
    if (!::K32GetProcessMemoryInfo(NativeHandle(process), &found, sizeof found))
        return false;
    counters = MemoryCountersOf(found);
    return true;
}

} // namespace vellmark::win32_backend

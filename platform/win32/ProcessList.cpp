// SPDX-License-Identifier: MIT
// What the system tells of a process without the usual rights: its image
// path through the limited query right, and the system's own process list
// (NtQuerySystemInformation), which names and measures every process
// without opening any.
#include "platform/win32/Handle.h"
#include "platform/win32/MemoryCountersOf.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/WindowsApi.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace vellmark::win32_backend {

namespace {

// The longest path Windows has, in characters.
constexpr DWORD kLongestPath = 32768;

// The information class of the process list, and the status codes that
// ask for a larger buffer.
constexpr ULONG kSystemProcessInformation = 5;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr LONG kStatusBufferTooSmall = static_cast<LONG>(0xC0000023);
constexpr int kListAttempts = 8;

// One entry of the list as the system lays it out (64-bit); the fields
// past the counters are not read.
struct ProcessEntry {
    ULONG NextEntryOffset;
    ULONG NumberOfThreads;
    LARGE_INTEGER WorkingSetPrivateSize;
    ULONG HardFaultCount;
    ULONG NumberOfThreadsHighWatermark;
    ULONGLONG CycleTime;
    LARGE_INTEGER CreateTime;
    LARGE_INTEGER UserTime;
    LARGE_INTEGER KernelTime;
    USHORT ImageNameLength; // bytes
    USHORT ImageNameMaximumLength;
    PWSTR ImageNameBuffer;
    LONG BasePriority;
    HANDLE UniqueProcessId;
    HANDLE InheritedFromUniqueProcessId;
    ULONG HandleCount;
    ULONG SessionId;
    ULONG_PTR UniqueProcessKey;
    SIZE_T PeakVirtualSize;
    SIZE_T VirtualSize;
    ULONG PageFaultCount;
    SIZE_T PeakWorkingSetSize;
    SIZE_T WorkingSetSize;
    SIZE_T QuotaPeakPagedPoolUsage;
    SIZE_T QuotaPagedPoolUsage;
    SIZE_T QuotaPeakNonPagedPoolUsage;
    SIZE_T QuotaNonPagedPoolUsage;
    SIZE_T PagefileUsage;
    SIZE_T PeakPagefileUsage;
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
using StatusToError = ULONG(WINAPI*)(LONG);

// A function of ntdll, which is in every process (its handle needs no
// closing); null where it has none of that name.
template <class Function> Function NtdllFunction(const char* name) {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(ntdll, name)));
}

ListedProcess ListedFrom(const ProcessEntry& entry) {
    ListedProcess listed;
    listed.pid = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(entry.UniqueProcessId));
    if (entry.ImageNameBuffer != nullptr)
        listed.imageName = Utf8FromWide({entry.ImageNameBuffer, entry.ImageNameLength / 2u});
    listed.creationTime = static_cast<std::uint64_t>(entry.CreateTime.QuadPart);
    listed.counters = MemoryCountersOf(entry);
    return listed;
}

} // namespace

bool Win32System::QueryFullProcessImageName(ProcessHandle process, std::string& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = static_cast<DWORD>(buffer.size());
        if (::QueryFullProcessImageNameW(NativeHandle(process), 0, buffer.data(), &length)) {
            path = Utf8FromWide({buffer.data(), length});
            return true;
        }
        if (::GetLastError() != kErrorInsufficientBuffer || buffer.size() >= kLongestPath)
            return false;
        buffer.assign(buffer.size() * 2, L'\0');
    }
}

bool Win32System::QuerySystemProcessList(std::vector<ListedProcess>& processes) {
    processes.clear();
    const auto query = NtdllFunction<QuerySystemInformation>("NtQuerySystemInformation");
    if (query == nullptr)
        return false;
    // ULONGLONG elements keep the entries aligned as the system lays them.
    std::vector<ULONGLONG> buffer(64 * 1024 / sizeof(ULONGLONG));
    for (int attempt = 0; attempt < kListAttempts; ++attempt) {
        const auto size = static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG));
        ULONG needed = 0;
        const LONG status = query(kSystemProcessInformation, buffer.data(), size, &needed);
        if (status == kStatusInfoLengthMismatch || status == kStatusBufferTooSmall) {
            // Processes start meanwhile: room for them too.
            const std::size_t bytes = std::max<std::size_t>(needed, size) * 2;
            buffer.assign(bytes / sizeof(ULONGLONG) + 1, 0);
            continue;
        }
        if (status < 0) {
            const auto toError = NtdllFunction<StatusToError>("RtlNtStatusToDosError");
            ::SetLastError(toError != nullptr ? toError(status) : ERROR_GEN_FAILURE);
            return false;
        }
        const auto* bytes = reinterpret_cast<const std::byte*>(buffer.data());
        const std::size_t filled = std::min<std::size_t>(needed != 0 ? needed : size, size);
        for (std::size_t at = 0; at + sizeof(ProcessEntry) <= filled;) {
            ProcessEntry entry;
            std::memcpy(&entry, bytes + at, sizeof entry);
            processes.push_back(ListedFrom(entry));
            if (entry.NextEntryOffset == 0)
                break;
            at += entry.NextEntryOffset;
        }
        return true;
    }
    ::SetLastError(kErrorNotEnoughMemory);
    return false;
}

} // namespace vellmark::win32_backend

// SPDX-License-Identifier: MIT
#include "bench/win32/PsapiFloor.h"

#include "platform/win32/WindowsApi.h"

// Tried from the widest rights down, so a process that refuses full access may still open with
// fewer.
static const DWORD kAccesses[3] = {PROCESS_ALL_ACCESS, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ,
                                   PROCESS_QUERY_INFORMATION};

// Returns how many IDs were listed, including processes that would not open, or -1 when the
// listing fails. Each process's modules overwrite those of the one before.
long PsapiFloorRefresh(unsigned long* ids, size_t idCapacity, void** modules,
                       size_t moduleCapacity) {
    DWORD needed = 0;
    if (!K32EnumProcesses((DWORD*)ids, (DWORD)(idCapacity * sizeof(DWORD)), &needed))
        return -1;
    // The call reports bytes, so 1200 at 4 a DWORD are 300 processes.
    const size_t count = needed / sizeof(DWORD);
    for (size_t i = 0; i < count; ++i) {
        HANDLE process = NULL;
        for (int a = 0; a < 3 && process == NULL; ++a)
            process = OpenProcess(kAccesses[a], FALSE, ids[i]);
        // A process may have ended since the listing or refused all three.
        if (process == NULL)
            continue;
        DWORD moduleBytes = 0;
        if (K32EnumProcessModulesEx(process, (HMODULE*)modules,
                                    (DWORD)(moduleCapacity * sizeof(HMODULE)), &moduleBytes,
                                    LIST_MODULES_ALL)) {
            PROCESS_MEMORY_COUNTERS counters;
            counters.cb = sizeof counters;
            K32GetProcessMemoryInfo(process, &counters, sizeof counters);
        }
        CloseHandle(process);
    }
    return (long)count;
}

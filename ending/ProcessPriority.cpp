// SPDX-License-Identifier: MIT
// Setting and reading a process's priority class.
#include "ending/MTermProc.h"
#include "platform/OpenedProcess.h"
#include "platform/System.h"

namespace vellmark::MTermProc {

std::int32_t ProcessPriority(std::int32_t processID, WindowHandle window,
                             std::uint32_t priorityClass) {
    System& system = CurrentSystem();
    if (processID == 0)
        system.GetWindowThreadProcessId(window, &processID);

    const OpenedProcess settable(
        system,
        system.OpenProcess(kProcessQueryInformation | kProcessSetInformation, false, processID));
    if (settable) {
        system.SetPriorityClass(settable.get(), priorityClass);
        return static_cast<std::int32_t>(system.GetPriorityClass(settable.get()));
    }
    // Without the right to set it, the class is only read.
    const OpenedProcess queryable(system,
                                  system.OpenProcess(kProcessQueryInformation, false, processID));
    if (!queryable)
        return 0;
    return static_cast<std::int32_t>(system.GetPriorityClass(queryable.get()));
}

} // namespace vellmark::MTermProc

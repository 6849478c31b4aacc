// SPDX-License-Identifier: MIT
// Ending processes and 16-bit tasks gracefully: close requests first, a
// bounded wait, then the "End Program" dialog that offers forced
// termination. Also the probes for virtual DOS machines and the priority
// class helper.
#pragma once

#include "ending/EndingUi.h"
#include "platform/Handles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellmark::MTermProc {

// Kinds of process that CProcess::VDM gives.
inline constexpr std::int32_t kOrdinaryProcess = 0;
inline constexpr std::int32_t kWowVdm = 1;
inline constexpr std::int32_t kDosVdm = 2;

// --- virtual DOS machine probes ---
bool IsWowVdm(std::int32_t processID);
// Callback of the 16-bit Windows host enumeration; nonzero stops it.
std::int32_t EnumWowProc(std::int32_t processID, std::uint32_t attributes, std::intptr_t userData);
bool IsDosVdm(std::int32_t processID);

// --- ending a process ---
void CloseProcessWindows(std::int32_t processID);
// Callback of the window enumeration; always -1 (go on).
std::int32_t EnumCloseProc(WindowHandle window, std::int32_t processID);
bool WaitForProcessExit(std::int32_t processID, std::int32_t timeoutMs);
bool KillProcess(std::int32_t processID);
bool EndProcess(std::int32_t processID, std::int32_t dialogDelay, std::string_view taskName,
                IconHandle icon);

// How an ending went, for a caller that tells the user of a failure.
struct EndingOutcome {
    // EndProcess's result: the process ended by itself or was terminated.
    bool ended = false;
    // The system error of the forced termination that the user asked for
    // and that failed while the process runs on; 0 for any other outcome.
    std::uint32_t terminationError = 0;
};
// EndProcess, telling also why a forced termination failed.
EndingOutcome EndProcessWithOutcome(std::int32_t processID, std::int32_t dialogDelay,
                                    std::string_view taskName, IconHandle icon);
std::int32_t ProcessPriority(std::int32_t processID, WindowHandle window,
                             std::uint32_t priorityClass);

// --- ending a 16-bit task ---
struct TaskSearch {
    std::int32_t ProcessID = 0;
    std::uint32_t ThreadID = 0;
    std::uint16_t hTask16 = 0;
    bool DialogFound = false;
};

bool EndTask16(WindowHandle window, std::int32_t delay, std::string_view taskName, IconHandle icon);
bool EnumCloseTaskProc(WindowHandle window, TaskSearch& search);
bool EnumFindDialogProc(WindowHandle window, TaskSearch& search);
bool EnumTaskProc(std::uint32_t threadID, std::uint16_t hModule16, std::uint16_t hTask16,
                  std::string_view moduleName, std::string_view fileName, TaskSearch& search);
std::string WindowClassName(WindowHandle window);

// The dialog of the ending in progress, or null.
EndProgramDialog* CurrentDialog();

} // namespace vellmark::MTermProc

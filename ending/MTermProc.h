// SPDX-License-Identifier: MIT
// Ending processes and 16-bit tasks gracefully: close requests first, a
// bounded wait, then the "End Program" dialog that offers forced
// termination. Also the probes for virtual DOS machines and the priority
// class helper.
#pragma once

#include "ending/EndingUi.h"
#include "inventory/EndingOutcome.h"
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
// The close step's search: the process whose windows are asked to close,
// and how many close requests went out.
struct CloseSearch {
    std::int32_t ProcessID = 0;
    std::int32_t Posted = 0;
};

void CloseProcessWindows(std::int32_t processID);
// Callback of the close step's window enumeration: a close request to the
// window if it is an unowned one of the search's process; always -1 (go
// on).
std::int32_t EnumCloseProc(WindowHandle window, CloseSearch& search);
bool WaitForProcessExit(std::int32_t processID, std::int32_t timeoutMs);
bool KillProcess(std::int32_t processID);
bool EndProcess(std::int32_t processID, std::int32_t dialogDelay, std::string_view taskName,
                IconHandle icon);

// EndProcess, telling also why the ending failed: where the system
// refuses even the right to wait for the process, that is told (EndProcess
// alone counts such a process as ended).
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

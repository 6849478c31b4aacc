// SPDX-License-Identifier: MIT
// Simulated priority classes and hosts of 16-bit Windows tasks.
#include "platform/LastError.h"
#include "tests/sim/Hex.h"
#include "tests/sim/SimulatedSystem.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vellmark::sim {

namespace {

// Plays the system's part for process priorities and for 16-bit tasks, working on the process and
// window lists that the whole simulation shares. A simulated system call is logged first, then
// gives way to an injected failure, and only then looks at the simulated state, so an injected
// failure is recorded but changes nothing. FindTask and EndTask skip the log, since tests, close
// requests and timed events use them directly. VDMTerminateTaskWOW is the logged route to the same
// two.
constexpr std::array<std::uint32_t, 6> kPriorityClasses = {
    kIdlePriorityClass,        kBelowNormalPriorityClass, kNormalPriorityClass,
    kAboveNormalPriorityClass, kHighPriorityClass,        kRealtimePriorityClass};

} // namespace

bool SimulatedSystem::SetPriorityClass(ProcessHandle process, std::uint32_t priorityClass) {
    Log("SetPriorityClass", Hex(process.value) + ", " + Hex(priorityClass));
    if (TakeFailure("SetPriorityClass"))
        return false;
    SimProcess* simProcess = Granted(process, kProcessSetInformation);
    if (simProcess == nullptr)
        return false;
    // The value must equal one entry of the table; a combination of two classes is refused and the
    // old class stays.
    if (std::find(kPriorityClasses.begin(), kPriorityClasses.end(), priorityClass) ==
        kPriorityClasses.end()) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    simProcess->priorityClass = priorityClass;
    return true;
}

std::uint32_t SimulatedSystem::GetPriorityClass(ProcessHandle process) {
    Log("GetPriorityClass", Hex(process.value));
    if (TakeFailure("GetPriorityClass"))
        return 0;
    // Reading needs the query right while setting needs the set right, so a handle opened for one
    // does not serve the other.
    const SimProcess* simProcess = Granted(process, kProcessQueryInformation);
    return simProcess == nullptr ? 0 : simProcess->priorityClass;
}

// The result points into the host's task vector, so adding or ending a task of that host can
// invalidate it.
SimTask* SimulatedSystem::FindTask(std::int32_t pid, std::uint16_t hTask16) {
    SimProcess* process = Find(pid);
    if (process == nullptr)
        return nullptr;
    for (SimTask& task : process->tasks) {
        if (task.hTask16 == hTask16)
            return &task;
    }
    return nullptr;
}

void SimulatedSystem::EndTask(std::int32_t pid, std::uint16_t hTask16) {
    SimProcess* process = Find(pid);
    if (process == nullptr)
        return;
    const auto task =
        std::find_if(process->tasks.begin(), process->tasks.end(),
                     [hTask16](const SimTask& candidate) { return candidate.hTask16 == hTask16; });
    if (task == process->tasks.end())
        return;
    // Read before the erase, which destroys the task the iterator refers to.
    const std::uint32_t threadID = task->threadID;
    process->tasks.erase(task);
    // Windows are matched by process and thread together and only marked as gone; their entries
    // stay for later inspection.
    for (SimWindow& window : windows_) {
        if (window.pid == pid && window.threadID == threadID)
            window.exists = false;
    }
}

void SimulatedSystem::VDMEnumProcessWOW(
    const std::function<bool(std::int32_t processID, std::uint32_t attributes)>& callback) {
    Log("VDMEnumProcessWOW", "");
    if (TakeFailure("VDMEnumProcessWOW"))
        return;
    // Collected first so that a callback may end or add processes without disturbing the loop.
    std::vector<std::pair<std::int32_t, std::uint32_t>> hosts;
    for (const auto& process : processes_) {
        if (process->wowHost && !process->ended)
            hosts.emplace_back(process->pid, process->wowAttributes);
    }
    for (const auto& [pid, attributes] : hosts) {
        // True stops here, whereas in EnumWindows false does.
        if (callback(pid, attributes))
            return;
    }
}

void SimulatedSystem::VDMEnumTaskWOWEx(
    std::int32_t processID,
    const std::function<bool(std::uint32_t threadID, std::uint16_t hModule16, std::uint16_t hTask16,
                             std::string_view moduleName, std::string_view fileName)>& callback) {
    Log("VDMEnumTaskWOWEx", std::to_string(processID));
    if (TakeFailure("VDMEnumTaskWOWEx"))
        return;
    const SimProcess* process = Find(processID);
    if (process == nullptr || !process->wowHost || process->ended)
        return;
    // A copy, because the callback may end a task and so erase from the host's vector; the names
    // handed over point into this copy.
    const std::vector<SimTask> tasks = process->tasks;
    for (const SimTask& task : tasks) {
        if (callback(task.threadID, task.hModule16, task.hTask16, task.moduleName, task.fileName))
            return;
    }
}

bool SimulatedSystem::VDMTerminateTaskWOW(std::int32_t processID, std::uint16_t hTask16) {
    Log("VDMTerminateTaskWOW", std::to_string(processID) + ", " + Hex(hTask16));
    if (TakeFailure("VDMTerminateTaskWOW"))
        return false;
    // EndTask returns silently when there is no such task, so the failure has to be detected here.
    if (FindTask(processID, hTask16) == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    EndTask(processID, hTask16);
    return true;
}

} // namespace vellmark::sim

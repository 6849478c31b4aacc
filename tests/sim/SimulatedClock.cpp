// SPDX-License-Identifier: MIT
// The simulated clock and what happens on it: scheduled events, sleeps,
// and processes that exit.
#include "tests/sim/SimulatedSystem.h"

#include <algorithm>

namespace vellmark::sim {

// Time here moves only when a call moves it. Actions wait in a queue ordered by time, and
// RunEventsUntil runs the due ones inside Advance, or inside a wait on a process, earliest first.
// A process that ends stays on record, marked as ended, so that open handles can still reach it.
void SimulatedSystem::At(std::uint64_t time, std::function<void()> action) {
    events_.emplace(time, std::move(action));
}

void SimulatedSystem::ExitProcessAt(std::uint64_t time, std::int32_t pid) {
    At(time, [this, pid] { ExitProcess(pid); });
}

void SimulatedSystem::DestroyWindowAt(std::uint64_t time, WindowHandle window) {
    At(time, [this, window] { DestroyWindow(window); });
}

void SimulatedSystem::EndTaskAt(std::uint64_t time, std::int32_t pid, std::uint16_t hTask16) {
    At(time, [this, pid, hTask16] { EndTask(pid, hTask16); });
}

void SimulatedSystem::Advance(std::uint64_t ms) {
    const std::uint64_t until = now_ + ms;
    RunEventsUntil(until, true, [] { return false; });
    // Set even if no event fell due: from 100, Advance(50) with an event at 120 runs it at 120 and
    // ends at 150.
    now_ = until;
}

// The stop condition is asked before each event, so a wait already satisfied runs nothing and
// leaves the clock alone.
void SimulatedSystem::RunEventsUntil(std::uint64_t deadline, bool inclusive,
                                     const std::function<bool()>& stop) {
    while (!stop() && !events_.empty()) {
        const auto next = events_.begin();
        if (inclusive ? next->first > deadline : next->first >= deadline)
            break;
        // An event scheduled for a past time runs late, without turning the clock back.
        now_ = std::max(now_, next->first);
        // Taken out first: an event may schedule others.
        const auto action = std::move(next->second);
        events_.erase(next);
        action();
    }
}

void SimulatedSystem::Sleep(std::uint32_t milliseconds) {
    Log("Sleep", std::to_string(milliseconds));
    Advance(milliseconds);
}

void SimulatedSystem::ExitProcess(std::int32_t pid, std::uint32_t exitCode) {
    SimProcess* process = Find(pid);
    if (process != nullptr && !process->ended)
        EndProcessObject(*process, exitCode);
}

void SimulatedSystem::EndProcessObject(SimProcess& process, std::uint32_t exitCode) {
    process.ended = true;
    process.exitCode = exitCode;
    process.tasks.clear();
    for (SimWindow& window : windows_) {
        if (window.pid == process.pid)
            window.exists = false;
    }
}

SimProcess* SimulatedSystem::Find(std::int32_t pid) {
    for (const auto& process : processes_) {
        if (process->pid == pid)
            return process.get();
    }
    return nullptr;
}

bool SimulatedSystem::HeldOpen(const SimProcess& process) const {
    return std::any_of(handles_.begin(), handles_.end(), [&process](const auto& entry) {
        return entry.second.process.get() == &process;
    });
}

// An ended process can still be opened by ID while some handle holds it; after the last close its
// ID finds nothing.
std::shared_ptr<SimProcess> SimulatedSystem::Reachable(std::int32_t pid) {
    for (const auto& process : processes_) {
        if (process->pid == pid)
            return process->ended && !HeldOpen(*process) ? nullptr : process;
    }
    return nullptr;
}

} // namespace vellmark::sim

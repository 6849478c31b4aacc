// SPDX-License-Identifier: MIT
// Simulated top-level windows and the close requests they receive.
#include "platform/LastError.h"
#include "tests/sim/Hex.h"
#include "tests/sim/SimulatedSystem.h"

#include <stdexcept>

namespace vellmark::sim {

// Keeps the simulated windows and turns a posted WM_CLOSE into the response scripted for the
// window's task or process. A window is added once and from then on only marked as destroyed, so a
// test can still read its close count through Window, while the simulated system calls go through
// ExistingWindow and fail for it. PostMessage and CloseWindowlessProcess both hand their outcome
// to Respond, which acts at once or puts an event on the simulated clock.
WindowHandle SimulatedSystem::AddWindow(SimWindow window) {
    // Assigned handles start at 0x10000 and go up by 0x10, so the second is 0x10010; a handle
    // given by the caller does not move the counter.
    if (!window.handle) {
        window.handle = WindowHandle{nextWindow_};
        nextWindow_ += 0x10;
    }
    // Destroyed windows count too, so a handle is not given to a second window.
    for (const SimWindow& existing : windows_) {
        if (existing.handle == window.handle)
            throw std::invalid_argument("simulated window " + Hex(window.handle.value) +
                                        " exists already");
    }
    // Appending to a deque leaves references to its elements valid, so a SimWindow& obtained
    // earlier survives later additions.
    windows_.push_back(std::move(window));
    return windows_.back().handle;
}

SimWindow& SimulatedSystem::Window(WindowHandle handle) {
    for (SimWindow& window : windows_) {
        if (window.handle == handle)
            return window;
    }
    throw std::out_of_range("no simulated window " + Hex(handle.value));
}

// An unknown or already destroyed handle changes nothing, so a delayed close may fire after the
// window has gone.
void SimulatedSystem::DestroyWindow(WindowHandle handle) {
    for (SimWindow& window : windows_) {
        if (window.handle == handle)
            window.exists = false;
    }
}

SimWindow* SimulatedSystem::ExistingWindow(WindowHandle handle) {
    for (SimWindow& window : windows_) {
        if (window.handle == handle && window.exists)
            return &window;
    }
    SetLastError(kErrorInvalidWindowHandle);
    return nullptr;
}

// Picks at most one of the two actions. The response is not read again once an action has run,
// which matters because ending a task destroys the response stored in it.
void SimulatedSystem::Respond(const CloseResponse& response, std::function<void()> close,
                              std::function<void()> exit) {
    std::function<void()> action;
    if (response.action == CloseResponse::Action::CloseWindow)
        action = std::move(close);
    else if (response.action == CloseResponse::Action::Exit)
        action = std::move(exit);
    // Empty for Ignore, and also when the caller passed no function for the chosen action.
    if (!action)
        return;
    // With the clock at 100 and afterMs 300 the action is scheduled for 400; with 0 it has
    // finished before the caller's request returns.
    if (response.afterMs == 0)
        action();
    else
        At(now_ + response.afterMs, std::move(action));
}

void SimulatedSystem::EnumWindows(const std::function<bool(WindowHandle)>& callback) {
    Log("EnumWindows", "");
    if (TakeFailure("EnumWindows"))
        return;
    // The windows as they are when the enumeration starts; a window that
    // goes meanwhile is still handed over, as the system does.
    std::vector<WindowHandle> snapshot;
    // Deque order is the enumeration order, so windows come in the order they were added.
    for (const SimWindow& window : windows_) {
        if (window.exists && window.topLevel)
            snapshot.push_back(window.handle);
    }
    for (const WindowHandle handle : snapshot) {
        if (!callback(handle))
            return;
    }
}

std::uint32_t SimulatedSystem::GetWindowThreadProcessId(WindowHandle window,
                                                        std::int32_t* processID) {
    Log("GetWindowThreadProcessId", Hex(window.value));
    if (TakeFailure("GetWindowThreadProcessId"))
        return 0;
    const SimWindow* simWindow = ExistingWindow(window);
    if (simWindow == nullptr)
        return 0;
    // Written only on success; a failed call leaves the caller's variable as it was.
    if (processID != nullptr)
        *processID = simWindow->pid;
    return simWindow->threadID;
}

std::intptr_t SimulatedSystem::GetWindowLong(WindowHandle window, int index) {
    Log("GetWindowLong", Hex(window.value) + ", " + std::to_string(index));
    if (TakeFailure("GetWindowLong"))
        return 0;
    const SimWindow* simWindow = ExistingWindow(window);
    // The window is looked up first, so a destroyed one sets the last error whatever the index.
    // Another index gives 0 without setting an error, and so does a window without an owner.
    if (simWindow == nullptr || index != kGwlHwndParent)
        return 0;
    return static_cast<std::intptr_t>(simWindow->owner.value);
}

bool SimulatedSystem::PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                  std::intptr_t lParam) {
    Log("PostMessage", Hex(window.value) + ", " + Hex(message) + ", " + std::to_string(wParam) +
                           ", " + std::to_string(lParam));
    if (TakeFailure("PostMessage"))
        return false;
    SimWindow* simWindow = ExistingWindow(window);
    if (simWindow == nullptr)
        return false;
    // Other messages are logged and accepted but have no effect.
    if (message != kWmClose)
        return true;
    // Counted before the response is chosen, so ignored requests and windows without a simulated
    // process count as well.
    ++simWindow->closeRequests;

    const std::int32_t pid = simWindow->pid;
    SimProcess* process = Find(pid);
    if (process == nullptr)
        return true;
    // Captures the handle, not the window's address, and so stays usable when run later from the
    // clock.
    auto closeWindow = [this, window] { DestroyWindow(window); };
    // A window on a task's thread follows that task's script, and its Exit ends the task alone;
    // the process's own response applies only when no task matches.
    for (const SimTask& task : process->tasks) {
        if (task.threadID == simWindow->threadID) {
            // Copied because the delayed action may run after this task has been erased.
            const std::uint16_t hTask16 = task.hTask16;
            Respond(task.onWindowClose, closeWindow,
                    [this, pid, hTask16] { EndTask(pid, hTask16); });
            return true;
        }
    }
    Respond(process->onWindowClose, closeWindow, [this, pid] { ExitProcess(pid); });
    return true;
}

bool SimulatedSystem::IsWindowVisible(WindowHandle window) {
    Log("IsWindowVisible", Hex(window.value));
    if (TakeFailure("IsWindowVisible"))
        return false;
    const SimWindow* simWindow = ExistingWindow(window);
    return simWindow != nullptr && simWindow->visible;
}

std::string SimulatedSystem::GetClassName(WindowHandle window) {
    Log("GetClassName", Hex(window.value));
    if (TakeFailure("GetClassName"))
        return "";
    const SimWindow* simWindow = ExistingWindow(window);
    return simWindow == nullptr ? "" : simWindow->className;
}

void SimulatedSystem::CloseWindowlessProcess(std::int32_t processID) {
    Log("CloseWindowlessProcess", std::to_string(processID));
    if (TakeFailure("CloseWindowlessProcess"))
        return;
    SimProcess* process = Find(processID);
    if (process == nullptr || process->ended)
        return;
    // No close function is passed, so a CloseWindow response does nothing. The process is captured
    // by ID and looked up again when a delayed exit comes due.
    Respond(process->onCloseRequest, {}, [this, processID] { ExitProcess(processID); });
}

bool SimulatedSystem::IsDisplayClient(std::int32_t processID) {
    Log("IsDisplayClient", std::to_string(processID));
    if (TakeFailure("IsDisplayClient"))
        return false;
    const SimProcess* process = Find(processID);
    return process != nullptr && !process->ended && process->displayClient;
}

} // namespace vellmark::sim

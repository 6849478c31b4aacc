// SPDX-License-Identifier: MIT
// Ending one 16-bit Windows task inside a virtual DOS machine, found by the
// thread of one of its windows; the machine and its other tasks stay.
#include "ending/BoundedDelay.h"
#include "ending/MTermProc.h"
#include "ending/QuestionDialog.h"
#include "platform/System.h"

namespace vellmark::MTermProc {

namespace {

constexpr std::uint32_t kCloseGraceMs = 100;
constexpr std::uint32_t kPauseAfterTaskDialogMs = 1000;
constexpr std::int32_t kCountdownSeconds = 15;
constexpr std::string_view kDialogBoxClass = "#32770";

bool WindowExists(System& system, WindowHandle window) {
    std::int32_t owningProcess = 0;
    return system.GetWindowThreadProcessId(window, &owningProcess) != 0;
}

// Whether the window belongs to the task's thread in the task's machine.
bool IsTaskWindow(System& system, WindowHandle window, const TaskSearch& search) {
    std::int32_t owningProcess = 0;
    const std::uint32_t thread = system.GetWindowThreadProcessId(window, &owningProcess);
    return thread != 0 && owningProcess == search.ProcessID && thread == search.ThreadID;
}

void FindTask(System& system, TaskSearch& search) {
    system.VDMEnumTaskWOWEx(
        search.ProcessID,
        [&search](std::uint32_t threadID, std::uint16_t hModule16, std::uint16_t hTask16,
                  std::string_view moduleName, std::string_view fileName) {
            return EnumTaskProc(threadID, hModule16, hTask16, moduleName, fileName, search);
        });
}

bool TaskStillListed(System& system, const TaskSearch& search) {
    TaskSearch again = search;
    again.hTask16 = 0;
    FindTask(system, again);
    return again.hTask16 != 0 && again.hTask16 == search.hTask16;
}

// Looks afresh for a dialog box of the task's thread.
void FindTaskDialog(System& system, TaskSearch& search) {
    search.DialogFound = false;
    system.EnumWindows(
        [&search](WindowHandle window) { return EnumFindDialogProc(window, search); });
}

void PrepareQuestion(QuestionDialog& dialog, std::string_view taskName, IconHandle icon,
                     std::int32_t prompt) {
    dialog->SetTaskName(taskName);
    dialog->SethIcon(icon);
    dialog->SetPrompt(prompt);
}

// The task waits on a dialog box of its own: first the user is told so,
// then a countdown ends the task unless the user cancels it.
bool AskWhileTaskWaitsForUser(System& system, TaskSearch& search, WindowHandle window,
                              std::string_view taskName, IconHandle icon) {
    bool cancelled = false;
    {
        QuestionDialog dialog;
        PrepareQuestion(dialog, taskName, icon, kWaitingForYouPrompt);
        dialog->Show();
        while (dialog->IsVisible()) {
            PumpPendingEvents();
            FindTaskDialog(system, search);
            if (!search.DialogFound) {
                // The user answered the task's dialog box.
                dialog->SetCancelled(true);
                system.Sleep(kPauseAfterTaskDialogMs);
            }
        }
        dialog->Unload();
        cancelled = dialog->Cancelled();
    }
    if (!cancelled)
        return system.VDMTerminateTaskWOW(search.ProcessID, search.hTask16);

    QuestionDialog dialog;
    PrepareQuestion(dialog, taskName, icon, kEndingPrompt);
    dialog->SetWait(kCountdownSeconds);
    dialog->Show();
    while (WindowExists(system, window)) {
        PumpPendingEvents();
        if (!dialog->IsVisible())
            break;
    }
    // Read before any further event: a countdown tick could overwrite it.
    bool ended = false;
    if (!dialog->Cancelled())
        ended = system.VDMTerminateTaskWOW(search.ProcessID, search.hTask16);
    dialog->Unload();
    return ended;
}

// The task shows no dialog box but has not closed: asked as for a Win32
// process that does not respond, polling whether the task went meanwhile.
bool AskWhileTaskNotResponding(System& system, const TaskSearch& search, WindowHandle window,
                               std::string_view taskName, IconHandle icon) {
    QuestionDialog dialog;
    PrepareQuestion(dialog, taskName, icon, kNotRespondingPrompt);
    dialog->Show();
    bool ended = false;
    while (dialog->IsVisible()) {
        PumpPendingEvents();
        if (!WindowExists(system, window) || !TaskStillListed(system, search)) {
            dialog->SetCancelled(true);
            ended = true;
        }
    }
    if (!dialog->Cancelled())
        ended = system.VDMTerminateTaskWOW(search.ProcessID, search.hTask16);
    dialog->Unload();
    return ended;
}

} // namespace

bool EndTask16(WindowHandle window, std::int32_t delay, std::string_view taskName,
               IconHandle icon) {
    System& system = CurrentSystem();
    TaskSearch search;
    search.ThreadID = system.GetWindowThreadProcessId(window, &search.ProcessID);
    if (search.ThreadID == 0)
        return false; // no such window: no task to end

    system.EnumWindows([&search](WindowHandle each) { return EnumCloseTaskProc(each, search); });
    system.Sleep(kCloseGraceMs);
    if (!WindowExists(system, window))
        return true;

    system.Sleep(BoundedDelay(delay));
    FindTask(system, search);
    if (search.hTask16 == 0) {
        // A task that ended took its windows along; a window that is still
        // there belongs to no 16-bit task.
        return !WindowExists(system, window);
    }

    FindTaskDialog(system, search);
    if (search.DialogFound)
        return AskWhileTaskWaitsForUser(system, search, window, taskName, icon);
    return AskWhileTaskNotResponding(system, search, window, taskName, icon);
}

bool EnumCloseTaskProc(WindowHandle window, TaskSearch& search) {
    System& system = CurrentSystem();
    if (IsTaskWindow(system, window, search) && system.GetWindowLong(window, kGwlHwndParent) == 0)
        system.PostMessage(window, kWmClose, 0, 0);
    return true;
}

bool EnumFindDialogProc(WindowHandle window, TaskSearch& search) {
    if (IsTaskWindow(CurrentSystem(), window, search) &&
        WindowClassName(window) == kDialogBoxClass) {
        search.DialogFound = true;
        return false;
    }
    return true;
}

bool EnumTaskProc(std::uint32_t threadID, std::uint16_t /*hModule16*/, std::uint16_t hTask16,
                  std::string_view /*moduleName*/, std::string_view /*fileName*/,
                  TaskSearch& search) {
    if (threadID != search.ThreadID)
        return false;
    search.hTask16 = hTask16;
    return true;
}

std::string WindowClassName(WindowHandle window) {
    return CurrentSystem().GetClassName(window);
}

} // namespace vellmark::MTermProc

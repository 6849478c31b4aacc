// SPDX-License-Identifier: MIT
// Ending a Win32 process: close requests to its unowned top-level windows,
// a bounded wait, then the "End Program" dialog, polled every 10 ms, that
// offers forced termination.
#include "ending/BoundedDelay.h"
#include "ending/MTermProc.h"
#include "ending/QuestionDialog.h"
#include "platform/ApiError.h"
#include "platform/LastError.h"
#include "platform/OpenedProcess.h"
#include "platform/System.h"

namespace vellmark::MTermProc {

namespace {

constexpr std::int32_t kPollTimeoutMs = 10;
constexpr std::uint32_t kForcedExitCode = 0;

// Posts a close request to a window of the process that has no owner;
// true when one was posted.
bool PostCloseToUnownedWindow(System& system, WindowHandle window, std::int32_t processID) {
    std::int32_t owningProcess = 0;
    if (system.GetWindowThreadProcessId(window, &owningProcess) == 0 || owningProcess != processID)
        return false;
    if (system.GetWindowLong(window, kGwlHwndParent) != 0)
        return false;
    return system.PostMessage(window, kWmClose, 0, 0);
}

// A forced termination: true when it succeeded; otherwise error holds why
// it failed, or 0 when the process was gone already.
bool Kill(System& system, std::int32_t processID, std::uint32_t& error) {
    error = 0;
    const OpenedProcess process(
        system, system.OpenProcess(kSynchronize | kProcessTerminate, false, processID));
    if (!process) {
        error = GetLastError();
        // 87: no such process any more; nothing failed.
        if (error == kErrorInvalidParameter)
            error = 0;
        return false;
    }
    if (system.TerminateProcess(process.get(), kForcedExitCode))
        return true;
    error = GetLastError();
    ReportApiError(error, "TerminateProcess");
    // A process that ended meanwhile refuses termination too (its handle
    // still names it): that is no failure to tell of.
    if (system.WaitForSingleObject(process.get(), 0) == kWaitObject0)
        error = 0;
    return false;
}

// How a process was asked to close.
enum class Asked { kByWindow, kBySystem, kNot };

// Close requests to the process's unowned top-level windows. A process that
// has none gets the system's own request, unless that would end it without
// asking (a display client whose toolkit dies on a signal): it is left
// alone and the user decides. IDs 0 and below never name one process.
Asked AskToClose(System& system, std::int32_t processID) {
    int posted = 0;
    system.EnumWindows([&](WindowHandle window) {
        if (PostCloseToUnownedWindow(system, window, processID))
            ++posted;
        return true;
    });
    if (posted != 0)
        return Asked::kByWindow;
    if (processID <= 0 || system.IsDisplayClient(processID))
        return Asked::kNot;
    system.CloseWindowlessProcess(processID);
    return Asked::kBySystem;
}

} // namespace

std::int32_t EnumCloseProc(WindowHandle window, std::int32_t processID) {
    PostCloseToUnownedWindow(CurrentSystem(), window, processID);
    return -1;
}

void CloseProcessWindows(std::int32_t processID) {
    AskToClose(CurrentSystem(), processID);
}

bool WaitForProcessExit(std::int32_t processID, std::int32_t timeoutMs) {
    System& system = CurrentSystem();
    const OpenedProcess process(system, system.OpenProcess(kSynchronize, false, processID));
    if (!process) {
        // Gone, or not ours to wait on: either way it counts as ended.
        ReportApiError(GetLastError(), "OpenProcess");
        return true;
    }
    const std::uint32_t result = system.WaitForSingleObject(process.get(), BoundedDelay(timeoutMs));
    if (result == kWaitTimeout)
        return false;
    if (result == kWaitObject0)
        return true;
    ReportApiError(GetLastError(), "WaitForSingleObject");
    return false;
}

bool KillProcess(std::int32_t processID) {
    std::uint32_t error = 0;
    return Kill(CurrentSystem(), processID, error);
}

bool EndProcess(std::int32_t processID, std::int32_t dialogDelay, std::string_view taskName,
                IconHandle icon) {
    return EndProcessWithOutcome(processID, dialogDelay, taskName, icon).ended;
}

EndingOutcome EndProcessWithOutcome(std::int32_t processID, std::int32_t dialogDelay,
                                    std::string_view taskName, IconHandle icon) {
    EndingOutcome outcome;
    const Asked asked = AskToClose(CurrentSystem(), processID);
    if (WaitForProcessExit(processID, dialogDelay)) {
        outcome.ended = true;
        return outcome;
    }

    QuestionDialog dialog;
    dialog->SetTaskName(taskName);
    dialog->SethIcon(icon);
    if (asked == Asked::kNot)
        dialog->SetNotAskedToClose(true);
    dialog->Show();

    // A process that ends while the dialog is up takes the dialog away,
    // even if the user answered in the same pass.
    while (dialog->IsVisible()) {
        PumpPendingEvents();
        if (WaitForProcessExit(processID, kPollTimeoutMs)) {
            dialog->SetCancelled(true);
            outcome.ended = true;
        }
    }
    if (!dialog->Cancelled())
        outcome.ended = Kill(CurrentSystem(), processID, outcome.terminationError);
    dialog->Unload();
    return outcome;
}

} // namespace vellmark::MTermProc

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

enum class Watch { kRunning, kEnded, kRefused };

// Waits up to the time-out for the held process to end.
Watch WaitFor(System& system, ProcessHandle process, std::int32_t timeoutMs) {
    const std::uint32_t result = system.WaitForSingleObject(process, BoundedDelay(timeoutMs));
    if (result == kWaitTimeout)
        return Watch::kRunning;
    if (result == kWaitObject0)
        return Watch::kEnded;
    ReportApiError(GetLastError(), "WaitForSingleObject");
    return Watch::kRunning;
}

// A handle with the right to wait for the process; none with error set when
// the system refuses it, or with error 0 when there is no such process.
ProcessHandle OpenToWait(System& system, std::int32_t processID, std::uint32_t& error) {
    const ProcessHandle process = system.OpenProcess(kSynchronize, false, processID);
    error = 0;
    if (!process) {
        error = GetLastError();
        ReportApiError(error, "OpenProcess");
        if (error == kErrorInvalidParameter)
            error = 0;
    }
    return process;
}

// Waits up to the time-out for the process to end. kRefused, with the
// system's error, when the system does not even let this program wait for
// it; a process that no longer exists has ended.
Watch WatchProcess(System& system, std::int32_t processID, std::int32_t timeoutMs,
                   std::uint32_t& error) {
    const OpenedProcess process(system, OpenToWait(system, processID, error));
    if (!process)
        return error == 0 ? Watch::kEnded : Watch::kRefused;
    return WaitFor(system, process.get(), timeoutMs);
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
    // A process that ended meanwhile refuses termination too (its handle
    // still names it): that is no failure to tell of.
    if (system.WaitForSingleObject(process.get(), 0) == kWaitObject0)
        error = 0;
    else
        ReportApiError(error, "TerminateProcess");
    return false;
}

} // namespace

std::int32_t EnumCloseProc(WindowHandle window, CloseSearch& search) {
    System& system = CurrentSystem();
    std::int32_t owningProcess = 0;
    if (system.GetWindowThreadProcessId(window, &owningProcess) != 0 &&
        owningProcess == search.ProcessID && system.GetWindowLong(window, kGwlHwndParent) == 0 &&
        system.PostMessage(window, kWmClose, 0, 0))
        ++search.Posted;
    return -1;
}

namespace {

// How a process was asked to close.
enum class Asked { kByWindow, kBySystem, kNot };

// Close requests to the process's unowned top-level windows. A process that
// has none gets the system's own request, unless that would end it without
// asking (a display client whose toolkit dies on a signal): it is left
// alone and the user decides. IDs 0 and below never name one process.
Asked AskToClose(System& system, std::int32_t processID) {
    CloseSearch search{processID};
    if (processID > 0)
        system.IncludeDisplaysOf(processID);
    system.EnumWindows(
        [&search](WindowHandle window) { return EnumCloseProc(window, search) != 0; });
    if (search.Posted != 0)
        return Asked::kByWindow;
    if (processID <= 0 || system.IsDisplayClient(processID))
        return Asked::kNot;
    system.CloseWindowlessProcess(processID);
    return Asked::kBySystem;
}

} // namespace

void CloseProcessWindows(std::int32_t processID) {
    AskToClose(CurrentSystem(), processID);
}

bool WaitForProcessExit(std::int32_t processID, std::int32_t timeoutMs) {
    // Gone, or not ours to wait on: either way it counts as ended.
    std::uint32_t error = 0;
    return WatchProcess(CurrentSystem(), processID, timeoutMs, error) != Watch::kRunning;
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
    System& system = CurrentSystem();
    EndingOutcome outcome;
    // Held for the whole ending: while it is open, the ID names this very
    // process and no newer one, for the close requests, every look of the
    // wait and End Now.
    std::uint32_t openError = 0;
    const OpenedProcess process(system, OpenToWait(system, processID, openError));
    if (!process && openError == 0) {
        outcome.ended = true; // gone already
        return outcome;
    }
    const Asked asked = AskToClose(system, processID);
    // A process that this program may not even wait for is not reported
    // as ended: the user is told that the system refused.
    if (!process) {
        outcome.error = openError;
        return outcome;
    }
    Watch watch = WaitFor(system, process.get(), dialogDelay);
    if (watch != Watch::kRunning) {
        outcome.ended = true;
        return outcome;
    }

    QuestionDialog dialog;
    dialog->SetTaskName(taskName);
    dialog->SethIcon(icon);
    if (asked == Asked::kNot) {
        dialog->SetNotAskedToClose(true);
        dialog->SetCloseExtensionMissing(system.CloseExtensionMissing());
    }
    dialog->Show();

    // A process that ends while the dialog is up takes the dialog away,
    // even if the user answered in the same pass.
    while (dialog->IsVisible()) {
        PumpPendingEvents();
        if (WaitFor(system, process.get(), kPollTimeoutMs) != Watch::kRunning) {
            dialog->SetCancelled(true);
            outcome.ended = true;
        }
    }
    if (!dialog->Cancelled())
        outcome.ended = Kill(system, processID, outcome.error);
    dialog->Unload();
    return outcome;
}

} // namespace vellmark::MTermProc

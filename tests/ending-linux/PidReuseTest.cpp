// SPDX-License-Identifier: MIT
// A record whose process has ended and whose PID went to a new process
// never ends, asks or renices the new one; nor does the process list's row
// that was made for it. Run in a PID namespace of the test's own, where the
// test can hand the PID out again on purpose.
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "platform/linux/LinuxSystem.h"
#include "tests/ending-linux/RealEnding.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/ui/FakeReportList.h"
#include "ui/ListCommands.h"
#include "ui/RefreshList.h"
#include "ui/RowKey.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vellmark {
namespace {

// Runs as process 1 of the new namespace, with a /proc of its own. The old
// process is held from within the clock tick it started in, where the
// kernel's number of it tells it from the newcomer, or from a later tick,
// where its start time does.
std::string EndThroughAStaleRecord(bool heldPastItsFirstTick) {
    ::unsetenv("DISPLAY");
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    testing::ScriptedAnswer ui(test::Answer::EndNow);

    auto old = std::make_unique<testing::Child>(VELLMARK_PAUSE_CHILD);
    const pid_t pid = old->Pid();
    if (heldPastItsFirstTick && !testing::AwaitTicksPastStart(pid))
        return "the clock did not move on";
    CProcess record;
    record.SetProcessID(pid);
    if (!record.hProcess())
        return "the record holds no handle";
    old->KillAndReap();
    if (!testing::GiveNextPid(pid))
        return "skip: ns_last_pid cannot be written";
    const auto newcomer = testing::StartEndingChild(/*ignoreTerm=*/false);
    if (newcomer->Pid() != pid)
        return "the PID was not given out again";
    const auto nice = testing::NiceOf(pid); // the test's own, inherited

    std::string failures;
    if (!record.Terminate(testing::kDialogDelayMs))
        failures += "Terminate did not see its process as ended; ";
    if (ui.DialogCount() != 0)
        failures += "a dialog came; ";
    system.CloseWindowlessProcess(pid);
    if (MTermProc::KillProcess(pid))
        failures += "KillProcess claimed success; ";
    if (MTermProc::ProcessPriority(pid, {}, kIdlePriorityClass) != 0)
        failures += "a priority was given; ";
    if (!newcomer->Running())
        failures += "the new process was ended; ";
    if (testing::NiceOf(pid) != nice)
        failures += "the new process was reniced; ";
    return failures;
}

TEST(PidReuse, AStaleRecordNeverReachesTheProcessThatReusedItsPid) {
    for (const bool pastFirstTick : {false, true}) {
        SCOPED_TRACE(pastFirstTick ? "held past its first tick" : "held within its first tick");
        testing::ExpectCleanInPidNamespace([&] { return EndThroughAStaleRecord(pastFirstTick); });
    }
}

// Where the system refuses every pidfd call, the start time checked right
// before each act (and, for a process first seen within the clock tick it
// started in, its kept /proc directory) does the same.
TEST(PidReuse, AStaleRecordNeverReachesTheProcessThatReusedItsPidWithoutPidfds) {
    testing::ExpectCleanInPidNamespace([] {
        if (!testing::RefusePidfds())
            return std::string("skip: no system-call filter");
        return EndThroughAStaleRecord(false) + EndThroughAStaleRecord(true);
    });
}

// Between two refreshes of the list, the PID of the process that a
// selected row names goes to a new process.
std::string EndThroughTheRowOfAReusedPid() {
    ::unsetenv("DISPLAY");
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    testing::ScriptedAnswer ui(test::Answer::EndNow);
    CProcesses processes;
    testing::FakeReportList list;
    ProcessList rows(list);
    RowIdentities identities;
    std::vector<bool> endButton;
    const auto enable = [&](bool enabled) { endButton.push_back(enabled); };

    auto old = std::make_unique<testing::Child>(VELLMARK_PAUSE_CHILD);
    const pid_t pid = old->Pid();
    // Start times count in clock ticks: the newcomer starts in a later one.
    if (!testing::AwaitTicksPastStart(pid))
        return "the clock did not move on";
    RefreshList(processes, rows, identities, enable);
    testing::FakeRow* row = list.FakeByKey(RowKey(pid));
    if (row == nullptr || row->Cell(1) != "vellmark-test-PauseChild")
        return "the first child has no row of its own";
    row->selected = true;
    old->KillAndReap();
    if (!testing::GiveNextPid(pid))
        return "skip: ns_last_pid cannot be written";
    const auto newcomer = testing::StartEndingChild(/*ignoreTerm=*/false);
    if (newcomer->Pid() != pid)
        return "the PID was not given out again";

    std::string failures;
    // The collection knows the newcomer, the list does not yet.
    processes.Refresh();
    if (EndSelectedProcess(processes, list, identities, testing::kDialogDelayMs).attempted)
        failures += "the old row ended something; ";
    ReconcileList(processes, rows, identities, enable);
    row = list.FakeByKey(RowKey(pid));
    if (row == nullptr || row->Cell(1) != "vellmark-test-EndingChild")
        failures += "the newcomer has no row of its own; ";
    if (list.SelectedRow() != nullptr || endButton != std::vector<bool>{false})
        failures += "the old row's selection stayed; ";
    if (EndSelectedProcess(processes, list, identities, testing::kDialogDelayMs).attempted)
        failures += "an ending ran without a selection; ";
    if (ui.DialogCount() != 0)
        failures += "a dialog came; ";
    if (!newcomer->Running())
        failures += "the new process was ended; ";
    return failures;
}

TEST(PidReuse, TheRowOfAProcessWhosePidWasReusedIsReplacedAndEndsNothing) {
    testing::ExpectCleanInPidNamespace(EndThroughTheRowOfAReusedPid);
}

// Without pidfds, a process opened within the clock tick it started in is
// told from a newcomer on its PID only by its kept /proc directory. Past
// the bound of those, a hold is refused rather than left unguarded: no
// newcomer that took the PID within that tick is ever killed through it.
std::string ReuseWithinTheTickPastTheGuardBound() {
    if (!testing::RefusePidfds())
        return "skip: no system-call filter";
    linux_backend::LinuxSystem system;
    constexpr std::uint32_t kRights = kSynchronize | kProcessTerminate;
    // More holds within their first tick than the backend keeps guards for.
    std::vector<ProcessHandle> holds;
    for (int i = 0; i < 300; ++i) {
        const pid_t pid = testing::ForkWaitingChild();
        if (pid < 0)
            return "fork failed";
        holds.push_back(system.OpenProcess(kRights, false, pid));
    }
    std::string failures;
    int withinOneTick = 0;
    for (int attempt = 0; attempt < 300 && withinOneTick < 5; ++attempt) {
        const pid_t pid = testing::ForkWaitingChild();
        const ProcessHandle old = system.OpenProcess(kRights, false, pid);
        const std::uint64_t started = testing::StartTicksOf(pid);
        testing::KillAndReap(pid);
        if (!testing::GiveNextPid(pid))
            return "skip: ns_last_pid cannot be written";
        const pid_t newcomer = testing::ForkWaitingChild();
        if (newcomer != pid)
            return "the PID was not given out again";
        if (testing::StartTicksOf(newcomer) == started)
            ++withinOneTick;
        if (old && system.TerminateProcess(old, 0))
            failures += "a termination through the old hold succeeded; ";
        if (!testing::IsRunningChild(newcomer))
            failures += "the newcomer was ended; ";
        testing::KillAndReap(newcomer);
        if (old)
            system.CloseHandle(old);
        if (!failures.empty())
            break;
    }
    for (const ProcessHandle hold : holds)
        system.CloseHandle(hold);
    if (failures.empty() && withinOneTick == 0)
        return "skip: no PID was given out again within one clock tick";
    return failures;
}

TEST(PidReuse, NoHoldPastTheGuardBoundReachesANewcomerOfTheSameTick) {
    testing::ExpectCleanInPidNamespace(ReuseWithinTheTickPastTheGuardBound);
}

// An ending by PID alone holds its process from its start: one that is
// killed while the dialog is up, its PID given to a newcomer before the
// next look, takes the dialog away, and the answer "End Now" that follows
// ends nothing.
std::string EndByPidWhileThePidIsGivenOut() {
    ::unsetenv("DISPLAY");
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    test::ScriptedEndingUi ui;
    ui.scripts = {test::DialogScript{.answer = test::Answer::EndNow, .afterPumps = 2}};
    ScopedEndingUi installedUi(ui);
    auto old = testing::StartEndingChild(/*ignoreTerm=*/true);
    const pid_t pid = old->Pid();
    std::unique_ptr<testing::Child> newcomer;
    bool given = false;
    ui.onPump = [&](int pump) {
        if (pump != 1)
            return;
        old->KillAndReap();
        given = testing::GiveNextPid(pid);
        newcomer = testing::StartEndingChild(/*ignoreTerm=*/false);
    };
    MTermProc::EndProcess(pid, testing::kDialogDelayMs, "", {});
    if (!given)
        return "skip: ns_last_pid cannot be written";
    if (!newcomer || newcomer->Pid() != pid)
        return "the PID was not given out again";
    std::string failures;
    if (ui.Dialogs().size() != 1 || !ui.Dialogs()[0]->cancelled)
        failures += "the dialog did not go with the process; ";
    if (!newcomer->Running())
        failures += "the newcomer was ended; ";
    return failures;
}

TEST(PidReuse, AnEndingByPidNeverReachesTheProcessThatTookThePidMeanwhile) {
    testing::ExpectCleanInPidNamespace(EndByPidWhileThePidIsGivenOut);
}

} // namespace
} // namespace vellmark

// A record whose process has ended and whose PID went to a new process
// never ends, asks or renices the new one. Run in a PID namespace of the
// test's own, where the test can hand the PID out again on purpose.
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "platform/linux/LinuxSystem.h"
#include "tests/ending-linux/RealEnding.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace vellmark {
namespace {

// Runs as process 1 of the new namespace, with a /proc of its own.
std::string EndThroughAStaleRecord() {
    ::unsetenv("DISPLAY");
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    testing::ScriptedAnswer ui(test::Answer::EndNow);

    auto old = std::make_unique<testing::Child>(VELLMARK_PAUSE_CHILD);
    const pid_t pid = old->Pid();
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
    if (testing::NiceOf(pid) != 0)
        failures += "the new process was reniced; ";
    return failures;
}

TEST(PidReuse, AStaleRecordNeverReachesTheProcessThatReusedItsPid) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a PID namespace";
    const std::string result = testing::RunInPidNamespace(EndThroughAStaleRecord);
    if (result.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}

} // namespace
} // namespace vellmark

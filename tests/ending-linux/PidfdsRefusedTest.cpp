// SPDX-License-Identifier: MIT
// Ending where the system refuses every pidfd call (an old kernel, a
// container's system-call filter, a tool that does not know the calls):
// the process is still asked, waited for, offered to the user and ended,
// and nothing is reported as ended that runs on. Each scenario runs in a
// forked child under a filter that makes the pidfd calls fail.
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "platform/linux/LinuxSystem.h"
#include "tests/ending-linux/RealEnding.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vellmark {
namespace {

using testing::kDialogDelayMs;
using testing::KilledBy;
using testing::ScriptedAnswer;

// Runs scenario with the pidfd calls refused, on a backend of its own.
void ExpectCleanWithoutPidfds(const std::function<std::string()>& scenario) {
    const std::string result = testing::RunForked([&]() -> std::string {
        if (!testing::RefusePidfds())
            return "skip: no system-call filter";
        if (::syscall(SYS_pidfd_open, ::getpid(), 0) >= 0 || errno != ENOSYS)
            return "skip: the filter did not refuse pidfd_open";
        ::unsetenv("DISPLAY");
        linux_backend::LinuxSystem system;
        ScopedSystem installed(system);
        return scenario();
    });
    if (result.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}

TEST(PidfdsRefused, AProcessThatTakesSigtermEndsWithoutADialog) {
    ExpectCleanWithoutPidfds([] {
        ScriptedAnswer ui(test::Answer::Cancel);
        testing::Child sleeper("/bin/sleep", {"30"});
        CProcess record;
        record.SetProcessID(sleeper.Pid());
        std::string failures;
        if (!record.Terminate(kDialogDelayMs))
            failures += "Terminate did not report the ending; ";
        if (ui.DialogCount() != 0)
            failures += "a dialog came; ";
        if (!KilledBy(sleeper.AwaitExit(), SIGTERM))
            failures += "the process did not end by SIGTERM; ";
        return failures;
    });
}

TEST(PidfdsRefused, AStubbornProcessIsWaitedForThenOfferedAndEndNowEndsIt) {
    ExpectCleanWithoutPidfds([] {
        std::string failures;
        for (const auto answer : {test::Answer::Cancel, test::Answer::EndNow}) {
            ScriptedAnswer ui(answer);
            const auto child = testing::StartEndingChild(/*ignoreTerm=*/true);
            CProcess record;
            record.SetProcessID(child->Pid());
            const bool ended = record.Terminate(kDialogDelayMs);
            if (ui.DialogCount() != 1)
                failures += "no dialog came; ";
            if (answer == test::Answer::EndNow &&
                (!ended || !KilledBy(child->AwaitExit(), SIGKILL)))
                failures += "End Now did not end it; ";
            if (answer == test::Answer::Cancel && (ended || !child->Running()))
                failures += "Cancel did not spare it; ";
        }
        return failures;
    });
}

} // namespace
} // namespace vellmark

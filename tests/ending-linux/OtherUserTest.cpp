// SPDX-License-Identifier: MIT
// Ending a process of another user: the program waits and asks like for any
// other, but "End Now" cannot end it, and its priority is only read.
#include "ending/MTermProc.h"
#include "platform/linux/LinuxSystem.h"
#include "tests/ending-linux/RealEnding.h"
#include "tests/support/Nobody.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace vellmark {
namespace {

// Runs as nobody against a root process.
std::string EndAsNobody(pid_t rootProcess) {
    if (!testing::BecomeNobody())
        return "cannot become nobody";
    ::unsetenv("DISPLAY");
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    testing::ScriptedAnswer ui(test::Answer::EndNow);
    std::string failures;
    if (MTermProc::EndProcess(rootProcess, testing::kDialogDelayMs, "", {}))
        failures += "EndProcess claimed the process ended; ";
    if (ui.DialogCount() != 1)
        failures += "the dialog came " + std::to_string(ui.DialogCount()) + " times; ";
    if (MTermProc::KillProcess(rootProcess))
        failures += "KillProcess claimed success; ";
    if (MTermProc::ProcessPriority(rootProcess, {}, kIdlePriorityClass) !=
        static_cast<std::int32_t>(kNormalPriorityClass))
        failures += "the priority was not read as normal; ";
    return failures;
}

TEST(OtherUsersProcess, EndNowFailsAndTheProcessRunsOn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user";
    const auto target = testing::StartEndingChild(/*ignoreTerm=*/false);
    // At normal priority, whatever the test runs at.
    ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(target->Pid()), 0), 0);
    EXPECT_EQ(testing::RunForked([&] { return EndAsNobody(target->Pid()); }), "");
    EXPECT_TRUE(target->Running());
    EXPECT_EQ(testing::NiceOf(target->Pid()), 0);
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// The simulated system's clock, windows and 16-bit tasks keep the seam's
// contract; the ending tests rely on it.
#include "platform/LastError.h"
#include "tests/unit/SimFixture.h"

#include <gmock/gmock.h>
#include <stdexcept>

namespace vellmark {
namespace {

using sim::CloseResponse;

// Waiting needs no more than the synchronize right, and the simulated system grants a handle just
// the access asked for. The caller has to close the handle, since an ended process stays known
// while one is open.
class SimServices : public SimTest {
protected:
    ProcessHandle OpenForWaiting(std::int32_t pid) {
        return sim.OpenProcess(kSynchronize, false, pid);
    }
};

// The exit falls due at 300. The first wait uses up its 200 and times out; the second could last
// until 1,200 but returns at 300, so a wait moves the clock no further than the exit.
TEST_F(SimServices, AWaitEndsWhenTheProcessExitsAndTimesOutOtherwise) {
    sim.AddProcess(10);
    sim.ExitProcessAt(300, 10);
    const ProcessHandle handle = OpenForWaiting(10);
    EXPECT_EQ(sim.WaitForSingleObject(handle, 200), kWaitTimeout);
    EXPECT_EQ(sim.Now(), 200u);
    EXPECT_EQ(sim.WaitForSingleObject(handle, 1000), kWaitObject0);
    EXPECT_EQ(sim.Now(), 300u);
    sim.CloseHandle(handle);
}

// At a tie the timeout wins, yet the exit has already run when the wait returns. Code that gets
// kWaitTimeout can therefore not conclude that the process is still running.
TEST_F(SimServices, AnExitDueAtTheDeadlineHappensAfterTheWaitTimedOut) {
    sim.AddProcess(10);
    sim.ExitProcessAt(100, 10);
    const ProcessHandle handle = OpenForWaiting(10);
    EXPECT_EQ(sim.WaitForSingleObject(handle, 100), kWaitTimeout);
    EXPECT_TRUE(sim.Process(10).ended);
    sim.CloseHandle(handle);
    // Nobody holds it any more: it is gone.
    EXPECT_FALSE(OpenForWaiting(10));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

// Nothing is scheduled that could end the process, so the wait throws instead of hanging the test
// run.
TEST_F(SimServices, AnInfiniteWaitOnAProcessThatNeverEndsFailsLoudly) {
    sim.AddProcess(10);
    const ProcessHandle handle = OpenForWaiting(10);
    EXPECT_THROW(sim.WaitForSingleObject(handle, kInfinite), std::logic_error);
    sim.CloseHandle(handle);
}

// The callback sees the clock at its own due time, 50, and not at the end of the sleep. The one
// due at 150 stays pending.
TEST_F(SimServices, SleepAdvancesTheClockAndRunsWhatFallsDue) {
    std::vector<std::uint64_t> ran;
    sim.At(50, [&] { ran.push_back(sim.Now()); });
    sim.At(150, [&] { ran.push_back(sim.Now()); });
    sim.Sleep(100);
    EXPECT_THAT(ran, ::testing::ElementsAre(50u));
    EXPECT_EQ(sim.Now(), 100u);
}

TEST_F(SimServices, ACloseRequestToATaskWindowIsAnsweredByTheTaskNotItsHost) {
    auto& host = sim.AddProcess(900).HostTask(
        {.threadID = 901, .hTask16 = 0x11, .onWindowClose = CloseResponse::Exit()});
    // The two answers differ on purpose: if the request went to the host, it would be ignored and
    // the task would still be there. The thread ID ties a window to its task; 905 belongs to none.
    host.onWindowClose = CloseResponse::Ignore();
    const WindowHandle task = sim.AddWindow({.pid = 900, .threadID = 901});
    const WindowHandle host_ = sim.AddWindow({.pid = 900, .threadID = 905});

    EXPECT_TRUE(sim.PostMessage(task, kWmClose, 0, 0));
    EXPECT_EQ(sim.FindTask(900, 0x11), nullptr);
    EXPECT_FALSE(sim.Window(task).exists);
    EXPECT_TRUE(sim.Window(host_).exists);
    EXPECT_FALSE(sim.Process(900).ended);
    EXPECT_FALSE(sim.PostMessage(task, kWmClose, 0, 0));
    EXPECT_EQ(GetLastError(), sim::kErrorInvalidWindowHandle);
}

TEST_F(SimServices, AnExitingProcessTakesItsWindowsAndTasksAlong) {
    sim.AddProcess(900).HostTask({.threadID = 901, .hTask16 = 0x11});
    const WindowHandle window = sim.AddWindow({.pid = 900, .threadID = 901});
    sim.ExitProcess(900);
    EXPECT_EQ(sim.GetWindowThreadProcessId(window, nullptr), 0u);
    int hosts = 0;
    // The comma operator counts the call and then returns false. A count of 0 means that the
    // callback never ran.
    sim.VDMEnumProcessWOW([&](std::int32_t, std::uint32_t) { return ++hosts, false; });
    EXPECT_EQ(hosts, 0);
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// The one identity check of held processes, on its own, against real
// children: running, exited but not reaped, gone; with the kernel's
// numbers of processes and with a kernel that gives none.
#include "platform/linux/HeldProcesses.h"

#include "platform/System.h"
#include "platform/linux/Pidfd.h"
#include "tests/linux/ChildProcesses.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdexcept>

namespace vellmark {
namespace {

using linux_backend::HeldProcesses;
using linux_backend::IdentitySource;
using linux_backend::KnownProcesses;
using State = HeldProcesses::State;

// The cases run twice, once with the kernel's identity numbers and once with this source, whose 0
// stands for having none, and the same results are expected both times. The fixture builds the
// held processes on the known ones, and Hold turns a PID into a held entry whose state and signals
// are then checked as the child is killed and reaped.
std::uint64_t NoIdentity(int) {
    return 0;
}

class HeldProcessesTest : public ::testing::TestWithParam<IdentitySource> {
protected:
    // Declared before held, which is constructed from it; members are built in this order and
    // destroyed in reverse.
    KnownProcesses known{GetParam()};
    HeldProcesses held{known, ::geteuid()};

    // Each test reaps its child itself: a reaped PID may name another
    // process at once.
    linux_backend::HeldProcess& Hold(pid_t pid) {
        // The handle is not closed here, so the entry is still held while the caller uses the
        // reference.
        const ProcessHandle handle = held.Open(kProcessQueryInformation | kSynchronize, pid);
        // ASSERT macros work only in functions returning void, so a failure is thrown and
        // GoogleTest reports it.
        if (!handle)
            throw std::runtime_error("the child could not be opened");
        return *held.Resolve(handle).process;
    }
};

TEST_P(HeldProcessesTest, AProcessRunsThenHasExitedThenIsGone) {
    const pid_t pid = testing::SpawnProgram(VELLMARK_PAUSE_CHILD);
    auto& process = Hold(pid);
    EXPECT_EQ(held.ReachProcess(process).state, State::kRunning);
    EXPECT_FALSE(held.NamesAnotherProcess(pid));

    ::kill(pid, SIGKILL);
    testing::AwaitZombie(pid);
    EXPECT_EQ(held.ReachProcess(process).state, State::kExited);
    // A plain kill on a zombie succeeds, so Signal has to tell an exited process apart to give
    // ESRCH.
    EXPECT_EQ(held.Signal(process, SIGTERM), ESRCH);
    EXPECT_FALSE(held.NamesAnotherProcess(pid));

    testing::KillAndReap(pid);
    EXPECT_EQ(held.ReachProcess(process).state, State::kEnded);
    // True here means that the PID no longer stands for the held process, even if no new process
    // has taken it.
    EXPECT_TRUE(held.NamesAnotherProcess(pid));
    EXPECT_EQ(held.Signal(process, SIGTERM), ESRCH);
}

TEST_P(HeldProcessesTest, ASignalReachesTheVeryProcess) {
    const pid_t pid = testing::SpawnProgram(VELLMARK_PAUSE_CHILD);
    auto& process = Hold(pid);
    EXPECT_EQ(held.Signal(process, SIGKILL), 0);
    testing::AwaitZombie(pid);
    EXPECT_EQ(testing::ProcessState(pid), 'Z');
    testing::KillAndReap(pid);
}

TEST_P(HeldProcessesTest, AClosedHandleNamesNothingOnceItsPlaceServesAnother) {
    testing::ChildGroup children;
    const pid_t first = children.Start(VELLMARK_PAUSE_CHILD);
    const pid_t second = children.Start(VELLMARK_PAUSE_CHILD);
    const ProcessHandle closed = held.Open(kProcessQueryInformation, first);
    ASSERT_TRUE(closed);
    held.Close(closed);
    const ProcessHandle open = held.Open(kProcessQueryInformation, second);
    ASSERT_TRUE(open);
    EXPECT_NE(open.value, closed.value);
    EXPECT_EQ(held.Resolve(closed).process, nullptr);
    ASSERT_NE(held.Resolve(open).process, nullptr);
    EXPECT_EQ(held.Resolve(open).process->pid, second);
    EXPECT_EQ(held.Resolve(ProcessHandle{open.value + 4}).process, nullptr);
    held.Close(open);
    // A value made up of the place alone, as no handle is given: a closed
    // place holds nothing for it either.
    const ProcessHandle placeAlone{open.value & ((std::uintptr_t{1} << 26) - 1)};
    EXPECT_EQ(held.Resolve(placeAlone).handle, nullptr);
    EXPECT_EQ(held.Resolve(placeAlone).process, nullptr);
    // Nor does closing it free the place twice: two handles opened after
    // it have places of their own and name their own processes.
    EXPECT_FALSE(held.Close(placeAlone));
    const ProcessHandle again[] = {held.Open(kProcessQueryInformation, first),
                                   held.Open(kProcessQueryInformation, second)};
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_NE(held.Resolve(again[i]).process, nullptr) << i;
        EXPECT_EQ(held.Resolve(again[i]).process->pid, i == 0 ? first : second);
    }
    for (const ProcessHandle handle : again)
        held.Close(handle);
}

// Held from within the clock tick it started in and looked at again once
// the tick has passed, a process is still the one held, with or without
// the kernel's numbers; and with no stat file kept open that would tell.
TEST_P(HeldProcessesTest, AProcessHeldFromItsFirstTickIsStillItLater) {
    known.ShareKeptFiles(std::size_t{1} << 30);
    const pid_t pid = testing::SpawnProgram(VELLMARK_PAUSE_CHILD);
    auto& process = Hold(pid);
    ASSERT_TRUE(testing::AwaitTicksPastStart(pid));
    EXPECT_EQ(held.ReachProcess(process).state, State::kRunning);
    EXPECT_FALSE(held.NamesAnotherProcess(pid));
    EXPECT_EQ(held.Signal(process, SIGKILL), 0);
    testing::KillAndReap(pid);
}

INSTANTIATE_TEST_SUITE_P(Identity, HeldProcessesTest,
                         ::testing::Values(&linux_backend::ProcessIdentity, &NoIdentity),
                         [](const auto& info) {
                             // The names follow the order of the values above. A third value would
                             // also be called NoNumbers, and GoogleTest rejects duplicate names.
                             return std::string(info.index == 0 ? "KernelNumbers" : "NoNumbers");
                         });

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// Display clients whose windows are not on the display of this program's
// DISPLAY: a client of a second X server, and of an X server when this
// program has no DISPLAY at all, are asked on the display they use; a
// client over TCP cannot be, and after the wait the dialog says so. None
// is ended by a signal that its toolkit dies of. A program with no display
// connection still is.
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "platform/linux/LinuxSystem.h"
#include "tests/ending-linux/RealEnding.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/linux/PidNamespace.h"
#include "tests/x11/ScopedDisplay.h"
#include "tests/x11/WindowClientProcess.h"
#include "tests/x11/XvfbServer.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace vellmark {
namespace {

using testing::Child;
using testing::kDialogDelayMs;
using testing::ScriptedAnswer;
using testing::WindowClientProcess;
using testing::XvfbServer;

// Ends the client with a program whose DISPLAY is ours: it must be neither
// closed nor signalled, and the one dialog says it could not be asked.
void ExpectNotAskedAndRunningOn(WindowClientProcess& client,
                                const std::optional<std::string>& ours) {
    testing::ScopedDisplayVariable display;
    if (ours)
        display.Set(*ours);
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    EXPECT_TRUE(system.IsDisplayClient(client.Pid()));
    ScriptedAnswer ui(test::Answer::Cancel);
    EXPECT_FALSE(MTermProc::EndProcess(client.Pid(), kDialogDelayMs, "", {}));
    EXPECT_EQ(ui.DialogCount(), 1u);
    EXPECT_TRUE(ui.EveryDialogNotAsked());
    EXPECT_TRUE(client.IsRunning());
}

// Ends the client with a program whose DISPLAY is ours: it is asked through
// its window, which it closes (its exit status says so), with no dialog.
void ExpectAskedOnItsDisplay(WindowClientProcess& client, const std::optional<std::string>& ours) {
    testing::ScopedDisplayVariable display;
    if (ours)
        display.Set(*ours);
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    ScriptedAnswer ui(test::Answer::Cancel);
    EXPECT_TRUE(MTermProc::EndProcess(client.Pid(), kDialogDelayMs, "", {}));
    EXPECT_EQ(ui.DialogCount(), 0u);
    EXPECT_EQ(client.AwaitExit(), 40); // closed through its main window
}

TEST(OtherDisplays, AClientOfASecondServerIsAskedThere) {
    XvfbServer ours;
    XvfbServer other;
    WindowClientProcess client(other.DisplayName(), {});
    ExpectAskedOnItsDisplay(client, ours.DisplayName());
}

TEST(OtherDisplays, AClientIsAskedOnItsDisplayWhenThisProgramHasNone) {
    XvfbServer server;
    WindowClientProcess client(server.DisplayName(), {});
    ExpectAskedOnItsDisplay(client, std::nullopt);
}

TEST(OtherDisplays, AClientOverTcpIsNotSignalled) {
    XvfbServer server({"-listen", "tcp"});
    WindowClientProcess client("127.0.0.1" + server.DisplayName(), {});
    ExpectNotAskedAndRunningOn(client, server.DisplayName());
}

TEST(OtherDisplays, AProgramWithNoDisplayConnectionIsStillSignalled) {
    XvfbServer server;
    testing::ScopedDisplayVariable display;
    display.Set(server.DisplayName());
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    Child program(VELLMARK_PAUSE_CHILD);
    EXPECT_FALSE(system.IsDisplayClient(program.Pid()));
    ScriptedAnswer ui(test::Answer::Cancel);
    EXPECT_TRUE(MTermProc::EndProcess(program.Pid(), kDialogDelayMs, "", {}));
    EXPECT_EQ(ui.DialogCount(), 0u);
    EXPECT_TRUE(testing::KilledBy(program.AwaitExit(), SIGTERM));
}

// A held process that has exited is no client of anything, whatever its
// descriptors show.
TEST(OtherDisplays, AnExitedHeldProcessIsNoDisplayClient) {
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    Child exited(VELLMARK_PAUSE_CHILD);
    CProcess record;
    record.SetProcessID(exited.Pid());
    ASSERT_TRUE(record.hProcess());
    ::kill(exited.Pid(), SIGKILL); // our child, not reaped: it stays held
    ASSERT_TRUE(testing::AwaitZombie(exited.Pid()));
    EXPECT_FALSE(system.IsDisplayClient(exited.Pid()));
}

// Where the kernel's socket lists cannot be read, whose a window is cannot
// be told, nor whether a process is a display client: an X client is
// neither asked through its window nor signalled, and the dialog says it
// could not be asked.
TEST(OtherDisplays, WithoutTheKernelsSocketListsNoClientIsAskedOrSignalled) {
    XvfbServer server;
    WindowClientProcess client(server.DisplayName(), {});
    const std::string result = testing::RunForked([&] {
        if (!testing::RefuseNetlinkSockets())
            return std::string("skip: no system-call filter");
        ::setenv("DISPLAY", server.DisplayName().c_str(), 1);
        linux_backend::LinuxSystem system;
        ScopedSystem installed(system);
        ScriptedAnswer ui(test::Answer::Cancel);
        std::string failures;
        if (MTermProc::EndProcess(client.Pid(), kDialogDelayMs, "", {}))
            failures += "the client was ended; ";
        if (ui.DialogCount() != 1 || !ui.EveryDialogNotAsked())
            failures += "no dialog that says it could not be asked; ";
        return failures;
    });
    if (result.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
    EXPECT_TRUE(client.IsRunning());
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// Close requests reach only windows whose client connection the ended
// process holds. Clients that another process's PID would fool: a server
// whose PIDs are of another PID namespace, a client that forked after
// connecting and whose parent's PID went to another process, and a TCP
// client that names another process in _NET_WM_PID. Each time the window
// gets no request and the target, asked by no window, gets SIGTERM.
#include "ending/MTermProc.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/x11/X11WindowServices.h"
#include "tests/ending-linux/RealEnding.h"
#include "tests/x11/ScopedDisplay.h"
#include "tests/x11/WindowClientProcess.h"
#include "tests/x11/XvfbServer.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellmark {
namespace {

using testing::Child;
using testing::kDialogDelayMs;
using testing::ScriptedAnswer;
using testing::WindowClientProcess;
using testing::XvfbServer;

// A client started with --owned and --on-delete=ignore: its owned window
// is asked to close as a marker, and the lines it printed before answering
// the marker are given. A close request that reached it earlier shows
// there, since the server delivers requests in the order it handled them.
std::vector<std::string> LinesBeforeMarker(WindowClientProcess& client,
                                           const std::string& displayName) {
    x11::X11WindowServices marker{displayName, nullptr};
    if (!marker.PostMessage(WindowHandle{client.OwnedWindow()}, kWmClose, 0, 0))
        return {"the marker was not sent"};
    const std::string answer = "ignored " + std::to_string(client.OwnedWindow());
    std::vector<std::string> lines;
    for (std::string line = client.NextLine(); line != answer; line = client.NextLine()) {
        if (line.empty())
            return {"the marker was not answered"};
        lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string> kMarkerClient{"--owned", "--on-delete=ignore"};

// Ends target on the installed system: what went other than a windowless
// ending by SIGTERM, with no dialog.
std::string EndAsWindowless(pid_t target, const std::function<bool()>& killedByTerm) {
    ScriptedAnswer ui(test::Answer::Cancel);
    std::string failures;
    if (!MTermProc::EndProcess(target, kDialogDelayMs, "", {}))
        failures += "the target was not ended; ";
    if (ui.DialogCount() != 0)
        failures += "a dialog came; ";
    if (!killedByTerm())
        failures += "the target was not ended by SIGTERM; ";
    return failures;
}

TEST(WindowOwnership, AServerInAnotherPidNamespaceGivesNoWindowAnOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a PID namespace";
    XvfbServer server;
    WindowClientProcess outside(server.DisplayName(), kMarkerClient);
    const pid_t outsidePid = outside.Pid();
    // The program runs in a namespace of its own, where the target has the
    // PID that the server knows the outside client by.
    const std::string result = testing::RunInPidNamespace([&] {
        ::setenv("DISPLAY", server.DisplayName().c_str(), 1);
        linux_backend::LinuxSystem system;
        ScopedSystem installed(system);
        if (!testing::GiveNextPid(outsidePid))
            return std::string("skip: ns_last_pid cannot be written");
        Child target(VELLMARK_PAUSE_CHILD);
        if (target.Pid() != outsidePid)
            return std::string("the target did not get the outside client's PID");
        return EndAsWindowless(target.Pid(),
                               [&] { return testing::KilledBy(target.AwaitExit(), SIGTERM); });
    });
    if (result.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
    EXPECT_EQ(LinesBeforeMarker(outside, server.DisplayName()), std::vector<std::string>{});
}

// In a PID namespace with its own server: a client connects, makes its
// windows and forks, and its parent exits; the parent's PID then goes to a
// process that holds no connection of the client's.
std::string EndTheNewcomerOnAForkedClientsPid(bool newcomerIsAClient) {
    XvfbServer server;
    ::setenv("DISPLAY", server.DisplayName().c_str(), 1);
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);

    std::vector<std::string> options = kMarkerClient;
    options.push_back("--fork");
    WindowClientProcess forked(server.DisplayName(), options);
    const pid_t parentPid = forked.Pid();
    if (forked.AwaitExit() != 0)
        return "the client's parent did not exit";
    if (!testing::GiveNextPid(parentPid))
        return "skip: ns_last_pid cannot be written";

    std::string failures;
    if (newcomerIsAClient) {
        // An X client itself: the server has two clients under its PID,
        // and it holds one connection. Which windows are its own cannot be
        // told, and a display client gets no signal: it is not asked, and
        // the dialog says so.
        WindowClientProcess newcomer(server.DisplayName(), {});
        if (newcomer.Pid() != parentPid)
            return "the PID was not given out again";
        ScriptedAnswer ui(test::Answer::Cancel);
        if (MTermProc::EndProcess(newcomer.Pid(), kDialogDelayMs, "", {}))
            failures += "the newcomer was ended; ";
        if (ui.DialogCount() != 1 || !ui.EveryDialogNotAsked())
            failures += "no dialog that says it could not be asked; ";
        if (!newcomer.IsRunning())
            failures += "the newcomer did not run on; ";
    } else {
        Child newcomer(VELLMARK_PAUSE_CHILD);
        if (newcomer.Pid() != parentPid)
            return "the PID was not given out again";
        failures = EndAsWindowless(
            newcomer.Pid(), [&] { return testing::KilledBy(newcomer.AwaitExit(), SIGTERM); });
    }
    for (const std::string& line : LinesBeforeMarker(forked, server.DisplayName()))
        failures += "the forked client printed: " + line + "; ";
    return failures;
}

TEST(WindowOwnership, AForkedClientsWindowsAreNotTheNextHolderOfItsParentsPid) {
    for (const bool newcomerIsAClient : {false, true}) {
        SCOPED_TRACE(newcomerIsAClient ? "a window client" : "a windowless process");
        testing::ExpectCleanInPidNamespace(
            [&] { return EndTheNewcomerOnAForkedClientsPid(newcomerIsAClient); });
    }
}

TEST(WindowOwnership, ATcpClientThatClaimsAnotherProcessGetsNoRequest) {
    XvfbServer server({"-listen", "tcp"});
    testing::ScopedDisplayVariable display;
    display.Set(server.DisplayName());
    {
        linux_backend::LinuxSystem system;
        ScopedSystem installed(system);
        Child target(VELLMARK_PAUSE_CHILD);
        std::vector<std::string> options = kMarkerClient;
        options.push_back("--pid=" + std::to_string(target.Pid()));
        WindowClientProcess claimer("127.0.0.1" + server.DisplayName(), options);

        EXPECT_EQ(EndAsWindowless(target.Pid(),
                                  [&] { return testing::KilledBy(target.AwaitExit(), SIGTERM); }),
                  "");
        EXPECT_EQ(LinesBeforeMarker(claimer, server.DisplayName()), std::vector<std::string>{});
    }
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// Close requests reach only windows whose client connection the ended
// process holds. Clients that another process's PID would fool: a server
// whose PIDs are of another PID namespace, a client that forked after
// connecting and whose parent's PID went to another process (one without a
// connection, or holding one its own parent made), a process connected to
// a listener that squats the display's name, and a TCP client that names
// another process in _NET_WM_PID. Each time the window gets no request.
#include "ending/MTermProc.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/UniqueFd.h"
#include "platform/x11/X11WindowServices.h"
#include "tests/ending-linux/RealEnding.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/linux/UnixSockets.h"
#include "tests/x11/ScopedDisplay.h"
#include "tests/x11/WindowClientProcess.h"
#include "tests/x11/XvfbServer.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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
                                           x11::X11WindowServices& marker) {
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

std::vector<std::string> LinesBeforeMarker(WindowClientProcess& client,
                                           const std::string& displayName) {
    x11::X11WindowServices marker{displayName, nullptr};
    return LinesBeforeMarker(client, marker);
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

// What went other than an ending that asks nobody: the target runs on, and
// the dialog says it could not be asked.
std::string EndAsUnasked(pid_t target) {
    ScriptedAnswer ui(test::Answer::Cancel);
    std::string failures;
    if (MTermProc::EndProcess(target, kDialogDelayMs, "", {}))
        failures += "the target was ended; ";
    if (ui.DialogCount() != 1 || !ui.EveryDialogNotAsked())
        failures += "no dialog that says it could not be asked; ";
    if (!testing::IsRunningChild(target))
        failures += "the target did not run on; ";
    return failures;
}

// A client of the marker's kind started with --fork: once its windows are
// made it forks, and its parent exits, which leaves the parent's PID free.
// parentPid gets that PID; null when the parent did not exit.
std::unique_ptr<WindowClientProcess> StartForkingClient(const std::string& displayName,
                                                        pid_t& parentPid) {
    std::vector<std::string> options = kMarkerClient;
    options.push_back("--fork");
    auto client = std::make_unique<WindowClientProcess>(displayName, options);
    parentPid = client->Pid();
    if (client->AwaitExit() != 0)
        return nullptr;
    return client;
}

// The target is an X client of the same server, on the PID that the server
// knows the outside client by: it holds as many connections as the server
// names that PID for, but the server's PIDs are of another namespace.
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
        WindowClientProcess target(server.DisplayName(), {});
        if (target.Pid() != outsidePid)
            return std::string("the target did not get the outside client's PID");
        return EndAsUnasked(target.Pid());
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

    pid_t parentPid = 0;
    const auto forked = StartForkingClient(server.DisplayName(), parentPid);
    if (!forked)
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
        failures = EndAsUnasked(newcomer.Pid());
    } else {
        Child newcomer(VELLMARK_PAUSE_CHILD);
        if (newcomer.Pid() != parentPid)
            return "the PID was not given out again";
        failures = EndAsWindowless(
            newcomer.Pid(), [&] { return testing::KilledBy(newcomer.AwaitExit(), SIGTERM); });
    }
    for (const std::string& line : LinesBeforeMarker(*forked, server.DisplayName()))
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

// A client that forked and exited in a PID namespace with its own server,
// and a process on the client's old PID that holds a connection its own
// parent made: the parent runs on (this process), or exits once it forked.
// The server names the old PID for the forked child's connection, and the
// holder holds as many connections as that: but another process holds the
// forked child's, so neither window is the holder's.
std::string EndAHolderOfItsParentsConnection(bool parentExits) {
    XvfbServer server;
    ::setenv("DISPLAY", server.DisplayName().c_str(), 1);
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    pid_t parentPid = 0;
    const auto forked = StartForkingClient(server.DisplayName(), parentPid);
    if (!forked)
        return "the client's parent did not exit";

    // A connection of the window services, made at their first call.
    const auto connect = [&](x11::X11WindowServices& services) {
        services.EnumWindows([](WindowHandle) { return false; });
    };
    x11::X11WindowServices parentsConnection{server.DisplayName(), nullptr};
    if (parentExits) {
        const pid_t maker = ::fork();
        if (maker == 0) {
            connect(parentsConnection);
            if (!testing::GiveNextPid(parentPid))
                ::_exit(1);
            ::_exit(testing::ForkWaitingChild() == parentPid ? 0 : 1);
        }
        int status = 0;
        if (::waitpid(maker, &status, 0) != maker || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "the holder was not made on the PID";
    } else {
        connect(parentsConnection);
        if (!testing::GiveNextPid(parentPid))
            return "skip: ns_last_pid cannot be written";
        if (testing::ForkWaitingChild() != parentPid)
            return "the PID was not given out again";
    }
    std::string failures = EndAsUnasked(parentPid);
    for (const std::string& line : LinesBeforeMarker(*forked, server.DisplayName()))
        failures += "the forked client printed: " + line + "; ";
    testing::KillAndReap(parentPid);
    return failures;
}

TEST(WindowOwnership, AHolderOfAConnectionItsParentMadeIsNotTheClientOfThePidItHas) {
    for (const bool parentExits : {false, true}) {
        SCOPED_TRACE(parentExits ? "the parent exited" : "the parent runs on");
        testing::ExpectCleanInPidNamespace(
            [&] { return EndAHolderOfItsParentsConnection(parentExits); });
    }
}

// A server that listens only at its path, with a fork-and-exit client; then
// a listener squats the free abstract name of the same text, and the process
// on the client's old PID holds a connection to the squat: none to the
// server. (Clients that connect meanwhile would reach the squat: this
// program and the client are connected before, and the squat stops
// listening once its connection is made.)
std::string EndASquatClientOnAForkedClientsPid() {
    // Abstract names are the network namespace's, and a socket folder of
    // its own (the mount namespace is the test's) keeps the server's socket:
    // no other server takes the display or its free abstract name.
    ::mkdir("/tmp/.X11-unix", 01777);
    if (::unshare(CLONE_NEWNET) != 0 ||
        ::mount("tmpfs", "/tmp/.X11-unix", "tmpfs", 0, "mode=1777") != 0)
        return "skip: no network namespace or socket folder of its own";
    XvfbServer server({"-nolisten", "local"});
    ::setenv("DISPLAY", server.DisplayName().c_str(), 1);
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    system.EnumWindows([](WindowHandle) { return false; });
    pid_t parentPid = 0;
    const auto forked = StartForkingClient(server.DisplayName(), parentPid);
    if (!forked)
        return "the client's parent did not exit";
    x11::X11WindowServices marker{server.DisplayName(), nullptr};
    marker.EnumWindows([](WindowHandle) { return false; });

    const std::string squatName = "@/tmp/.X11-unix/X" + server.DisplayName().substr(1);
    linux_backend::UniqueFd squat = testing::Listen(squatName);
    linux_backend::UniqueFd toSquat = testing::Connect(squatName);
    const linux_backend::UniqueFd accepted(::accept4(squat.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!accepted)
        return "the squat took no connection";
    // The connection keeps the squat's name; without the listener, a
    // connection made from now on reaches the server again.
    squat = {};
    if (!testing::GiveNextPid(parentPid))
        return "skip: ns_last_pid cannot be written";
    if (testing::ForkWaitingChild() != parentPid)
        return "the PID was not given out again";
    toSquat = {};
    std::string failures = EndAsUnasked(parentPid);
    for (const std::string& line : LinesBeforeMarker(*forked, marker))
        failures += "the forked client printed: " + line + "; ";
    testing::KillAndReap(parentPid);
    return failures;
}

TEST(WindowOwnership, AConnectionToAListenerThatSquatsTheDisplaysNameIsNoneToTheDisplay) {
    testing::ExpectCleanInPidNamespace(EndASquatClientOnAForkedClientsPid);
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

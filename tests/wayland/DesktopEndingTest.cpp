// SPDX-License-Identifier: MIT
// Ending programs on Wayland desktops of the tests' own: a headless sway,
// whose IPC lets this program ask a Wayland-native window to close; a
// headless KWin, whose scripting does the same; a headless weston, which
// offers no such interface; sway's XWayland for an X11 client. The ending runs on the real Linux
// backend with a scripted "End Program" dialog.
#include "ending/MTermProc.h"
#include "platform/System.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/wayland/KWinWindowServices.h"
#include "platform/wayland/SwayWindowServices.h"
#include "tests/support/Await.h"
#include "tests/support/ClientProcess.h"
#include "tests/unit/ScriptedEndingUi.h"
#include "tests/wayland/DesktopEndings.h"
#include "tests/wayland/HeadlessCompositor.h"
#include "tests/wayland/SwayTree.h"
#include "tests/x11/WindowClientProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace vellmark {
namespace {

using testing::Answers;
using testing::ClientProcess;
using testing::CompositorKind;
using testing::CountWindowsOfNobody;
using testing::ExpectAWindowlessClientNotAsked;
using testing::ExpectNotAsked;
using testing::ExpectToEndByItsCloseRequest;
using testing::HeadlessCompositor;
using testing::kClientAppId;
using testing::kGenerousDelayMs;
using testing::kShortDelayMs;
using testing::Printed;
using testing::StartDesktopClient;
using testing::WindowsListedUnder;

constexpr char kGtkClientAppId[] = "vellmark-test-gtk-client";

// One compositor for a suite; the backend reads the session's variables at
// each call, so each test sets them for its compositor.
class Desktop : public ::testing::Test {
protected:
    static std::unique_ptr<HeadlessCompositor> Start(CompositorKind kind, bool xwayland = false) {
        auto compositor = std::make_unique<HeadlessCompositor>(kind, xwayland);
        if (!compositor->Started())
            std::printf("[  NOTE    ] skipping: %s\n", compositor->Reason().c_str());
        return compositor;
    }

    void UseSession(const HeadlessCompositor& compositor) {
        ::setenv("WAYLAND_DISPLAY", compositor.WaylandSocket().c_str(), 1);
        if (compositor.IpcSocket().empty())
            ::unsetenv("SWAYSOCK");
        else
            ::setenv("SWAYSOCK", compositor.IpcSocket().c_str(), 1);
        if (compositor.XDisplay().empty())
            ::unsetenv("DISPLAY");
        else
            ::setenv("DISPLAY", compositor.XDisplay().c_str(), 1);
        // KWin's session bus, and the runtime folder its scripts are
        // written to.
        if (compositor.BusAddress().empty()) {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", compositor.BusAddress().c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", compositor.RuntimeDir().c_str(), 1);
        }
    }

    linux_backend::LinuxSystem system_;
    ScopedSystem installed_{system_};
};

// One compositor of a kind for a suite; its tests skip, saying why, where
// it cannot start.
template <CompositorKind kKind, bool kXWayland> class OnDesktop : public Desktop {
protected:
    static void SetUpTestSuite() { desktop_ = Start(kKind, kXWayland); }
    static void TearDownTestSuite() { desktop_.reset(); }
    void SetUp() override {
        if (!desktop_->Started())
            GTEST_SKIP() << "a headless compositor cannot start here: " << desktop_->Reason();
        UseSession(*desktop_);
    }
    // The client once the desktop shows its window.
    std::unique_ptr<ClientProcess> StartShownClient(const std::vector<std::string>& options) {
        auto client = StartDesktopClient(options);
        if (kKind == CompositorKind::kKWin)
            EXPECT_TRUE(AwaitKWinWindow(client->Pid(), kClientAppId));
        else
            EXPECT_TRUE(testing::AwaitSwayView(desktop_->IpcSocket(), client->Pid(), kClientAppId));
        return client;
    }

    // Whether KWin lists a Wayland-native window of that class under that
    // PID, as it reports it.
    static bool AwaitKWinWindow(pid_t pid, const std::string& windowClass, int windows = 1) {
        // Every process but this one, which has no window, is taken for a
        // client.
        wayland::KWinWindowServices reported([](std::int32_t client, const auto&) {
            return client != static_cast<std::int32_t>(::getpid());
        });
        return testing::Await([&] {
            int found = 0;
            reported.EnumWindows([&](WindowHandle window) {
                std::int32_t owner = 0;
                reported.GetWindowThreadProcessId(window, &owner);
                found += owner == pid && reported.GetClassName(window) == windowClass ? 1 : 0;
                return true;
            });
            return found == windows;
        });
    }

    static inline std::unique_ptr<HeadlessCompositor> desktop_;
};

using OnSway = OnDesktop<CompositorKind::kSway, false>;
using OnWeston = OnDesktop<CompositorKind::kWeston, false>;
using OnSwayWithXWayland = OnDesktop<CompositorKind::kSway, true>;
using OnKWin = OnDesktop<CompositorKind::kKWin, false>;

TEST_F(OnSway, TheClientsWindowIsListedUnderItsPid) {
    const auto client = StartShownClient({});
    const std::vector<WindowHandle> owned = WindowsListedUnder(system_, client->Pid());
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_TRUE(wayland::IsDesktopWindow(owned[0]));
    EXPECT_EQ(system_.GetClassName(owned[0]), kClientAppId);
    EXPECT_TRUE(system_.IsWindowVisible(owned[0]));
    EXPECT_EQ(system_.GetWindowLong(owned[0], kGwlHwndParent), 0);
}

// A PID that the kernel does not show holding a connection to the
// compositor is not taken from the compositor's word.
TEST_F(OnSway, AReportedPidWithoutAConnectionOwnsNothing) {
    const auto client = StartShownClient({"--ignore-close"});
    wayland::SwayWindowServices services(
        [](std::int32_t, const std::vector<std::int32_t>&) { return false; });
    EXPECT_EQ(CountWindowsOfNobody(services), 1);
}

TEST_F(OnSway, AWindowThatIgnoresSigtermEndsByItsCloseRequest) {
    const auto client = StartShownClient({});
    ExpectToEndByItsCloseRequest(*client);
}

TEST_F(OnSway, AWindowThatIgnoresItsRequestBringsTheNotRespondingDialog) {
    Answers answers(test::Answer::Cancel);
    const auto client = StartShownClient({"--ignore-close"});
    EXPECT_FALSE(MTermProc::EndProcess(client->Pid(), kShortDelayMs, "", {}));
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_FALSE(answers.Dialogs()[0]->notAsked);
    EXPECT_TRUE(client->AwaitLine("close"));
    EXPECT_FALSE(Printed(*client, "term"));
    EXPECT_TRUE(client->IsRunning());
}

// Sway does not tell which window is a dialog of another. A window that
// the program opened after it was asked to close is its answer (a save
// prompt): a second ending asks the program's window again and leaves the
// prompt alone, for the user to answer.
TEST_F(OnSway, ASecondEndingLeavesTheProgramsPromptAlone) {
    const auto client = StartShownClient({"--ask-to-save"});
    testing::ExpectLaterEndingsToLeaveThePromptAlone(*client, [&] {
        return testing::Await([&] {
            const auto views = testing::SwayViewsNow(desktop_->IpcSocket());
            return std::count_if(views.begin(), views.end(), [&](const wayland::SwayView& view) {
                       return view.pid == client->Pid();
                   }) == 2;
        });
    });
}

// A Wayland client with no window has nothing to be asked by: no signal,
// and the dialog says so.
TEST_F(OnSway, AWindowlessWaylandClientGetsNoSigterm) {
    ExpectAWindowlessClientNotAsked(system_);
}

TEST_F(OnSway, AWindowlessTerminalProgramStillGetsSigterm) {
    Answers answers(test::Answer::Cancel);
    ClientProcess program(VELLMARK_PAUSE_CHILD, {}, {});
    EXPECT_FALSE(system_.IsDisplayClient(program.Pid()));
    EXPECT_TRUE(MTermProc::EndProcess(program.Pid(), kGenerousDelayMs, "", {}));
    EXPECT_TRUE(answers.Dialogs().empty());
    EXPECT_EQ(program.AwaitExit(), std::nullopt);
    EXPECT_TRUE(program.KilledBy(SIGTERM));
}

// A launcher that made the connection its child draws through: the
// compositor names the launcher for the child's window. Neither is asked
// through it: ending the launcher closes nothing of the child's, and ending
// the child says it could not be asked; neither gets SIGTERM.
TEST_F(OnSway, AWindowOnAConnectionALauncherHandedOnIsNobodys) {
    for (const bool launcherKeepsItsCopy : {false, true}) {
        SCOPED_TRACE(launcherKeepsItsCopy ? "the launcher keeps its copy" : "it closes its copy");
        std::vector<std::string> arguments{VELLMARK_DESKTOP_CLIENT};
        if (launcherKeepsItsCopy)
            arguments.insert(arguments.begin(), "--keep");
        ClientProcess launcher(VELLMARK_SOCKET_LAUNCHER, arguments,
                               {"QT_QPA_PLATFORM=wayland", "DISPLAY"});
        const std::string launched = launcher.NextLine();
        ASSERT_EQ(launched.rfind("launched ", 0), 0u) << launched;
        const pid_t child = std::stoi(launched.substr(9));
        ASSERT_TRUE(launcher.AwaitLine("ready"));
        ASSERT_TRUE(testing::AwaitSwayView(desktop_->IpcSocket(), launcher.Pid(), kClientAppId));
        for (const pid_t target : {launcher.Pid(), child})
            ExpectNotAsked(target);
        EXPECT_FALSE(Printed(launcher, "close"));
        EXPECT_FALSE(Printed(launcher, "term"));
        EXPECT_TRUE(launcher.IsRunning());
        EXPECT_EQ(::kill(child, 0), 0);
        ::kill(child, SIGKILL);
    }
}

TEST_F(OnSway, EndingsWhileTheCompositorIsStoppedReturnWithoutASignal) {
    const auto client = StartShownClient({});
    testing::ExpectEndingsWhileStoppedToGoWithoutASignal(*client, desktop_->Pid(), [&] {
        return testing::AwaitSwayView(desktop_->IpcSocket(), client->Pid(), kClientAppId)
            .has_value();
    });
}

// Weston lets no other client ask a window to close: the client is not
// signalled, and after the wait the dialog says it could not be asked.
TEST_F(OnWeston, AWaylandClientGetsNoSigtermAndTheDialogComesAfterTheWait) {
    const auto client = StartDesktopClient({});
    ExpectNotAsked(client->Pid());
    EXPECT_FALSE(Printed(*client, "term"));
    EXPECT_FALSE(Printed(*client, "close"));
    EXPECT_TRUE(client->IsRunning());
}

// The X11 client gets its WM_DELETE_WINDOW from the X11 services, and the
// compositor's view of it is not asked a second time.
TEST_F(OnSwayWithXWayland, AnX11ClientClosesByItsCloseRequest) {
    Answers answers(test::Answer::EndNow);
    testing::WindowClientProcess client(desktop_->XDisplay(), {});
    ASSERT_TRUE(testing::AwaitSwayView(
        desktop_->IpcSocket(), [](const wayland::SwayView& view) { return !view.waylandNative; }));
    int desktopWindows = 0;
    system_.EnumWindows([&](WindowHandle window) {
        desktopWindows += wayland::IsDesktopWindow(window) ? 1 : 0;
        return true;
    });
    EXPECT_EQ(desktopWindows, 0);
    EXPECT_TRUE(MTermProc::EndProcess(client.Pid(), kGenerousDelayMs, "", {}));
    EXPECT_TRUE(answers.Dialogs().empty());
    EXPECT_EQ(client.AwaitExit(), testing::kMainWindowClosed);
}

// Started from a terminal or a launcher that does not pass DISPLAY on, this
// program still asks an X11 client under XWayland through its window.
TEST_F(OnSwayWithXWayland, AnX11ClientIsAskedWhenThisProgramHasNoDisplay) {
    testing::WindowClientProcess client(desktop_->XDisplay(), {});
    ASSERT_TRUE(testing::AwaitSwayView(
        desktop_->IpcSocket(), [](const wayland::SwayView& view) { return !view.waylandNative; }));
    ::unsetenv("DISPLAY");
    Answers answers(test::Answer::Cancel);
    EXPECT_TRUE(MTermProc::EndProcess(client.Pid(), kGenerousDelayMs, "", {}));
    EXPECT_TRUE(answers.Dialogs().empty());
    EXPECT_EQ(client.AwaitExit(), testing::kMainWindowClosed);
}

TEST_F(OnKWin, TheClientsWindowIsListedUnderItsPid) {
    const auto client = StartShownClient({});
    const std::vector<WindowHandle> owned = WindowsListedUnder(system_, client->Pid());
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_TRUE(wayland::IsKWinWindow(owned[0]));
    EXPECT_EQ(system_.GetClassName(owned[0]), kClientAppId);
    EXPECT_TRUE(system_.IsWindowVisible(owned[0]));
    EXPECT_EQ(system_.GetWindowLong(owned[0], kGwlHwndParent), 0);
}

TEST_F(OnKWin, AQtClientThatIgnoresSigtermEndsByItsCloseRequest) {
    const auto client = StartShownClient({});
    ExpectToEndByItsCloseRequest(*client);
}

TEST_F(OnKWin, AGtkClientThatIgnoresSigtermEndsByItsCloseRequest) {
    if (std::system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gtk\", \"3.0\"); "
                    "from gi.repository import Gtk' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GTK 3 for Python (python3-gi, gir1.2-gtk-3.0) is not installed";
    ClientProcess client(VELLMARK_GTK_CLIENT, {}, {"GDK_BACKEND=wayland", "DISPLAY"});
    ASSERT_TRUE(client.AwaitLine("ready"));
    ASSERT_TRUE(AwaitKWinWindow(client.Pid(), kGtkClientAppId));
    ExpectToEndByItsCloseRequest(client);
}

// An editor with unsaved work answers its close request with its own save
// prompt and stays; the next ending asks its window again but not the
// prompt, a dialog of that window, which the user answers.
TEST_F(OnKWin, AnEditorsSavePromptGetsNoCloseRequest) {
    const auto client = StartShownClient({"--ask-to-save"});
    testing::ExpectLaterEndingsToLeaveThePromptAlone(
        *client, [&] { return AwaitKWinWindow(client->Pid(), kClientAppId, 2); });
}

TEST_F(OnKWin, AWindowlessWaylandClientGetsNoSigterm) {
    ExpectAWindowlessClientNotAsked(system_);
}

// KWin stopped: its scripts are never run, and the bus daemon, which still
// answers, does not stretch the deadline.
TEST_F(OnKWin, EndingsWhileKWinIsStoppedReturnWithoutASignal) {
    const auto client = StartShownClient({});
    testing::ExpectEndingsWhileStoppedToGoWithoutASignal(*client, desktop_->ServerPid(), [&] {
        return AwaitKWinWindow(client->Pid(), kClientAppId);
    });
}

// The PID KWin names for a window is taken only for a process that holds a
// connection to KWin: the one that has that PID now without one (the PID
// reused) owns nothing, and a launcher that handed its connection on is
// not asked through its child's window, nor is the child.
TEST_F(OnKWin, AReportedPidWithoutAConnectionOwnsNothing) {
    {
        const auto client = StartShownClient({"--ignore-close"});
        wayland::KWinWindowServices services(
            [](std::int32_t, const std::vector<std::int32_t>&) { return false; });
        EXPECT_EQ(CountWindowsOfNobody(services), 1);
    }
    ClientProcess launcher(VELLMARK_SOCKET_LAUNCHER, {VELLMARK_DESKTOP_CLIENT},
                           {"QT_QPA_PLATFORM=wayland", "DISPLAY"});
    const std::string launched = launcher.NextLine();
    ASSERT_EQ(launched.rfind("launched ", 0), 0u) << launched;
    const pid_t child = std::stoi(launched.substr(9));
    ASSERT_TRUE(launcher.AwaitLine("ready"));
    ASSERT_TRUE(AwaitKWinWindow(launcher.Pid(), kClientAppId));
    for (const pid_t target : {launcher.Pid(), child})
        ExpectNotAsked(target);
    EXPECT_FALSE(Printed(launcher, "close"));
    EXPECT_FALSE(Printed(launcher, "term"));
    EXPECT_EQ(::kill(child, 0), 0);
    ::kill(child, SIGKILL);
}

} // namespace
} // namespace vellmark

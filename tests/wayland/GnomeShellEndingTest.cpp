// SPDX-License-Identifier: MIT
// Ending programs on a headless GNOME Shell of the tests' own: with the
// program's extension, a Wayland-native window is asked to close as its
// close box would ask it, and a dialog of another window is left alone;
// without it, no program is signalled and the dialog tells how to turn the
// extension on. The ending runs on the real Linux backend with a scripted
// "End Program" dialog.
#include "platform/System.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/SessionBusCalls.h"
#include "platform/wayland/GnomeShellWindowServices.h"
#include "tests/support/Await.h"
#include "tests/support/ClientProcess.h"
#include "tests/wayland/DesktopEndings.h"
#include "tests/wayland/HeadlessGnomeShell.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace vellmark {
namespace {

using linux_backend::BusMethod;
using linux_backend::SessionBus;
using testing::ClientProcess;
using testing::CountWindowsOfNobody;
using testing::ExpectAWindowlessClientNotAsked;
using testing::ExpectNotAsked;
using testing::ExpectToEndByItsCloseRequest;
using testing::HeadlessGnomeShell;
using testing::kClientAppId;
using testing::Printed;
using testing::StartDesktopClient;
using testing::WindowsListedUnder;

// A window as the extension lists it.
struct ListedWindow {
    std::uint32_t sequence = 0;
    bool dialogOfAnother = false;
    bool waylandNative = false;
};

BusMethod ExtensionMethod(const char* member) {
    return {wayland::kGnomeShellExtensionBusName, wayland::kGnomeShellExtensionPath,
            wayland::kGnomeShellExtensionBusName, member};
}

// Asks the extension itself, not through the program's services.
std::vector<ListedWindow> WindowsOf(pid_t pid) {
    SessionBus bus(DeadlineFromNow(std::chrono::seconds(10)));
    auto reply = bus.Call(ExtensionMethod("WindowsOfProcess"), {static_cast<std::uint32_t>(pid)});
    std::vector<ListedWindow> windows;
    if (!reply || !reply->EnterContainer('a', "(ubb)"))
        return windows;
    while (reply->EnterContainer('r', "ubb")) {
        ListedWindow window;
        window.sequence = reply->ReadUint32().value_or(0);
        window.dialogOfAnother = reply->ReadBool().value_or(false);
        window.waylandNative = reply->ReadBool().value_or(false);
        reply->ExitContainer();
        windows.push_back(window);
    }
    return windows;
}

// One shell for a suite, with or without the extension; the backend reads
// the session's variables at each call, so each test sets them.
template <bool kWithExtension> class OnGnomeShell : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shell_ =
            std::make_unique<HeadlessGnomeShell>(kWithExtension ? VELLMARK_GNOME_EXTENSION : "");
        if (!shell_->Started())
            std::printf("[  NOTE    ] skipping: %s\n", shell_->Reason().c_str());
    }
    static void TearDownTestSuite() { shell_.reset(); }
    void SetUp() override {
        if (!shell_->Started())
            GTEST_SKIP() << "GNOME Shell cannot start here: " << shell_->Reason();
        ::setenv("WAYLAND_DISPLAY", shell_->WaylandSocket().c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", shell_->SessionBusAddress().c_str(), 1);
        ::unsetenv("SWAYSOCK");
        ::unsetenv("DISPLAY");
    }

    // The client once the shell lists that many windows of it.
    std::unique_ptr<ClientProcess> StartShownClient(const std::vector<std::string>& options) {
        auto client = StartDesktopClient(options);
        EXPECT_TRUE(testing::Await([&] { return !WindowsOf(client->Pid()).empty(); }));
        return client;
    }

    linux_backend::LinuxSystem system_;
    ScopedSystem installed_{system_};
    static inline std::unique_ptr<HeadlessGnomeShell> shell_;
};

using WithTheExtension = OnGnomeShell<true>;
using WithoutTheExtension = OnGnomeShell<false>;

TEST_F(WithTheExtension, TheClientsWindowIsListedUnderItsPid) {
    const auto client = StartShownClient({});
    system_.IncludeDisplaysOf(client->Pid());
    const std::vector<WindowHandle> owned = WindowsListedUnder(system_, client->Pid());
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_TRUE(wayland::IsGnomeShellWindow(owned[0]));
    EXPECT_EQ(system_.GetWindowLong(owned[0], kGwlHwndParent), 0);
}

// A PID that the kernel does not show holding a connection to the shell
// is not taken from the shell's word.
TEST_F(WithTheExtension, AReportedPidWithoutAConnectionOwnsNothing) {
    const auto client = StartShownClient({"--ignore-close"});
    wayland::GnomeShellWindowServices services(
        [](std::int32_t, const std::vector<std::int32_t>&) { return false; });
    services.IncludeWindowsOf(client->Pid());
    EXPECT_EQ(CountWindowsOfNobody(services), 1);
}

TEST_F(WithTheExtension, AWindowThatIgnoresSigtermEndsByItsCloseRequest) {
    const auto client = StartShownClient({});
    ExpectToEndByItsCloseRequest(*client);
}

// An editor with unsaved work asks the user in a prompt of its own; a
// second ending asks its main window again and leaves the prompt alone.
TEST_F(WithTheExtension, AnEditorShowsItsOwnPromptWhichGetsNoCloseRequest) {
    const auto client = StartShownClient({"--ask-to-save"});
    testing::ExpectLaterEndingsToLeaveThePromptAlone(*client, [&] {
        return testing::Await([&] {
            const auto windows = WindowsOf(client->Pid());
            return std::count_if(windows.begin(), windows.end(), [](const ListedWindow& window) {
                       return window.dialogOfAnother;
                   }) == 1;
        });
    });
}

// The bus daemon still runs while the shell is stopped; the shell is what
// is watched.
TEST_F(WithTheExtension, EndingsWhileTheShellIsStoppedReturnWithoutASignal) {
    const auto client = StartShownClient({});
    testing::ExpectEndingsWhileStoppedToGoWithoutASignal(*client, shell_->ShellPid(),
                                                         [] { return true; });
}

// A Wayland client with no window has nothing to be asked by: no signal,
// and the dialog says so, without the enabling line.
TEST_F(WithTheExtension, AWindowlessWaylandClientIsNotSignalled) {
    const auto dialog = ExpectAWindowlessClientNotAsked(system_);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->extensionMissing);
}

// The extension answers only what it offers, and a bad argument with an
// error.
TEST_F(WithTheExtension, TheExtensionAnswersBadArgumentsWithAnError) {
    SessionBus bus(DeadlineFromNow(std::chrono::seconds(10)));
    const struct {
        const char* member;
        std::vector<linux_backend::BusArgument> arguments;
        const char* error;
    } cases[] = {
        {"WindowsOfProcess", {std::uint32_t{0}}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"WindowsOfProcess",
         {std::uint32_t{0x80000000U}},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"WindowsOfProcess", {std::string("1")}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"CloseWindow",
         {std::uint32_t{0}, std::uint32_t{0}},
         "org.vellmark.ProcMgr.Windows.Error.UnknownWindow"},
        {"CloseWindow",
         {std::uint32_t{0xFFFFFFF0U}, std::uint32_t{0}},
         "org.vellmark.ProcMgr.Windows.Error.UnknownWindow"},
        {"CloseWindow", {std::uint32_t{1}}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"Eval", {std::string("1")}, "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.member);
        EXPECT_FALSE(bus.Call(ExtensionMethod(each.member), each.arguments));
        EXPECT_EQ(bus.LastErrorName(), each.error);
    }
}

// Without the extension nothing can be asked: no signal, and the dialog
// adds how to turn the extension on.
TEST_F(WithoutTheExtension, AWaylandClientGetsNoSignalAndTheDialogTellsHowToTurnItOn) {
    const auto client = StartDesktopClient({});
    const auto dialog = ExpectNotAsked(client->Pid());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->extensionMissing);
    EXPECT_FALSE(Printed(*client, "term"));
    EXPECT_FALSE(Printed(*client, "close"));
    EXPECT_TRUE(client->IsRunning());
}

} // namespace
} // namespace vellmark

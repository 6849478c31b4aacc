// SPDX-License-Identifier: MIT
// The program and its windows drawn through Wayland on a headless sway of
// the tests' own: the program started with nothing but WAYLAND_DISPLAY,
// the "End Program" dialog of this process for a client that could not be
// asked, and the trust in the PIDs that sway reports once it shows this
// process's own window under its PID. Pictures of the windows go to the
// screenshots folder.
#include "ending/MTermProc.h"
#include "platform/linux/LinuxSystem.h"
#include "tests/support/ClientProcess.h"
#include "tests/unit/ScriptedEndingUi.h"
#include "tests/wayland/HeadlessCompositor.h"
#include "tests/wayland/SwayTree.h"
#include "tests/wayland/WaylandPrograms.h"
#include "ui/EndProgramQuestion.h"
#include "ui/qt/FNotResponding.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vellmark {
namespace {

using testing::ClientProcess;
using testing::HeadlessCompositor;

HeadlessCompositor* sway = nullptr;

constexpr char kClientAppId[] = "vellmark-test-desktop-client";
constexpr int kClosedOnRequest = 40;

bool ShowsViewOf(pid_t pid) {
    for (const auto& view : testing::SwayViewsNow(sway->IpcSocket()))
        if (view.pid == pid && view.visible)
            return true;
    return false;
}

bool TakePicture(const std::string& name) {
    return testing::PictureOfWindows(*sway, name);
}

// Handles events until sway shows a window of this process.
bool AwaitOwnView() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ShowsViewOf(::getpid())) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class OnSway : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sway->Started())
            GTEST_SKIP() << "a headless sway cannot start here: " << sway->Reason();
    }

    std::unique_ptr<ClientProcess> StartClient(const std::vector<std::string>& options) {
        auto client = std::make_unique<ClientProcess>(VELLMARK_DESKTOP_CLIENT, options,
                                                      std::vector<std::string>{});
        EXPECT_TRUE(client->AwaitLine("ready"));
        return client;
    }
};

TEST_F(OnSway, TheProgramStartsWithOnlyAWaylandDisplayAndShowsItsWindow) {
    ClientProcess program(VELLMARK_PROGRAM, {},
                          {"DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "SWAYSOCK"});
    const auto view = testing::AwaitSwayView(sway->IpcSocket(), program.Pid(), "vellmark-procmgr");
    ASSERT_TRUE(view) << "sway lists no window of the program under its PID";
    EXPECT_TRUE(view->waylandNative);
    EXPECT_TRUE(program.IsRunning());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool pictured = false;
    while (!pictured && std::chrono::steady_clock::now() < deadline)
        pictured = TakePicture("wayland-main-window.png");
    EXPECT_TRUE(pictured);
}

TEST_F(OnSway, TheDialogSaysTheProgramCouldNotBeAskedAndThatEndingItLosesUnsavedData) {
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    // Answered with "Cancel" once sway shows it, after a picture.
    std::vector<std::string> lines;
    testing::PicturedDialogUi ui(
        [](FNotResponding& dialog) { return dialog.isVisible() && ShowsViewOf(::getpid()); },
        [] { return TakePicture("wayland-end-program.png"); },
        [&](FNotResponding& dialog) {
            lines = testing::LinesOf(dialog);
            dialog.CancelButton().click();
        });
    ScopedEndingUi installedUi(ui);
    const auto client = StartClient({"--no-window"});
    EXPECT_FALSE(MTermProc::EndProcess(client->Pid(), 300, "", {}));
    EXPECT_TRUE(ui.pictured);
    EXPECT_EQ(lines,
              (std::vector<std::string>{std::string(kNotAskedText), std::string(kSaveFirstText),
                                        std::string(kLoseDataText)}));
    EXPECT_TRUE(client->IsRunning());
    const auto& printed = client->LinesSoFar();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "term"), 0);
}

// This process draws through sway too: sway's PIDs are trusted only once
// sway shows this process's own window under this process's PID.
TEST_F(OnSway, ReportedPidsAreTakenOnceSwayShowsThisProcesssOwnWindow) {
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    test::ScriptedEndingUi scripted;
    scripted.scripts = {{test::Answer::Cancel, 1}};
    ScopedEndingUi installedUi(scripted);
    const auto client = StartClient({});
    const auto view = testing::AwaitSwayView(sway->IpcSocket(), client->Pid(), kClientAppId);
    ASSERT_TRUE(view);
    const WindowHandle window{wayland::kDesktopWindowTag |
                              static_cast<std::uintptr_t>(view->conId)};
    std::int32_t owner = -1;
    if (!ShowsViewOf(::getpid())) {
        EXPECT_EQ(system.GetWindowThreadProcessId(window, &owner), 1u);
        EXPECT_EQ(owner, 0);
    }

    QLabel own("This test's own window");
    own.show();
    ASSERT_TRUE(AwaitOwnView());
    EXPECT_EQ(system.GetWindowThreadProcessId(window, &owner), std::uint32_t(client->Pid()));
    EXPECT_EQ(owner, client->Pid());
    EXPECT_TRUE(MTermProc::EndProcess(client->Pid(), 15000, "", {}));
    EXPECT_TRUE(scripted.Dialogs().empty());
    EXPECT_EQ(client->AwaitExit(), kClosedOnRequest);
}

} // namespace
} // namespace vellmark

int main(int argc, char** argv) {
    return vellmark::testing::RunTestsOnCompositor(
        argc, argv, vellmark::testing::CompositorKind::kSway, vellmark::sway);
}

// SPDX-License-Identifier: MIT
// The program and its "End Program" dialog drawn through Wayland on
// headless GNOME Shells of the tests' own: the program's main window on a
// shell with the program's extension, and this process's dialog for a
// client that could not be asked on a shell without it, with the line that
// tells how to turn the extension on. Pictures of both go to the
// screenshots folder.
#include "ending/MTermProc.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/SessionBusCalls.h"
#include "platform/wayland/GnomeShellWindowServices.h"
#include "tests/support/Await.h"
#include "tests/support/ClientProcess.h"
#include "tests/wayland/HeadlessGnomeShell.h"
#include "tests/wayland/WaylandPrograms.h"
#include "ui/EndProgramQuestion.h"
#include "ui/qt/FNotResponding.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vellmark {
namespace {

using testing::ClientProcess;
using testing::HeadlessGnomeShell;

// This process draws on the shell without the extension.
HeadlessGnomeShell* withExtension = nullptr;
HeadlessGnomeShell* withoutExtension = nullptr;

// The screen below the top bar, whose clock changes by itself.
QImage BelowTopBar(const QImage& screen) {
    constexpr int kTopBar = 40;
    return screen.copy(0, kTopBar, screen.width(), screen.height() - kTopBar);
}

// A picture of the screen once it shows more than the given one.
bool TakePicture(const HeadlessGnomeShell& shell, const std::string& name, const QImage& without) {
    const std::string path = std::string(VELLMARK_SCREENSHOTS) + "/" + name;
    if (!shell.Screenshot(path))
        return false;
    const QImage picture(QString::fromStdString(path));
    return !picture.isNull() && BelowTopBar(picture) != BelowTopBar(without);
}

// A picture of the screen once it shows the dialog: the lime of its
// computer's pulse trace, which nothing else on the screen has.
bool TakePictureOfTheDialog(const HeadlessGnomeShell& shell, const std::string& name) {
    const std::string path = std::string(VELLMARK_SCREENSHOTS) + "/" + name;
    if (!shell.Screenshot(path))
        return false;
    const QImage picture(QString::fromStdString(path));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFFU) == 0x00FF00U)
                return true;
    return false;
}

QImage PictureNow(const HeadlessGnomeShell& shell) {
    const std::string path = std::string(VELLMARK_SCREENSHOTS) + "/gnome-shell-empty.png";
    return shell.Screenshot(path) ? QImage(QString::fromStdString(path)) : QImage();
}

bool ListsWindowOf(const HeadlessGnomeShell& shell, pid_t pid) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", shell.SessionBusAddress().c_str(), 1);
    linux_backend::SessionBus bus(DeadlineFromNow(std::chrono::seconds(10)));
    auto reply = bus.Call({wayland::kGnomeShellExtensionBusName, wayland::kGnomeShellExtensionPath,
                           wayland::kGnomeShellExtensionBusName, "WindowsOfProcess"},
                          {static_cast<std::uint32_t>(pid)});
    return reply && reply->EnterContainer('a', "(ubb)") && reply->EnterContainer('r', "ubb");
}

TEST(ProgramOnGnomeShell, TheProgramShowsItsWindow) {
    if (!withExtension->Started())
        GTEST_SKIP() << "GNOME Shell cannot start here: " << withExtension->Reason();
    const QImage empty = PictureNow(*withExtension);
    ASSERT_FALSE(empty.isNull()) << "the shell takes no screenshot";
    ClientProcess program(VELLMARK_PROGRAM, {},
                          {"DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                           "WAYLAND_DISPLAY=" + withExtension->WaylandSocket(),
                           "DBUS_SESSION_BUS_ADDRESS=" + withExtension->SessionBusAddress()});
    ASSERT_TRUE(testing::Await([&] { return ListsWindowOf(*withExtension, program.Pid()); }))
        << "the shell lists no window of the program under its PID";
    EXPECT_TRUE(testing::Await(
        [&] { return TakePicture(*withExtension, "gnome-shell-main-window.png", empty); }));
    EXPECT_TRUE(program.IsRunning());
}

TEST(ProgramOnGnomeShell, WithoutTheExtensionTheDialogTellsHowToTurnItOn) {
    if (!withoutExtension->Started())
        GTEST_SKIP() << "GNOME Shell cannot start here: " << withoutExtension->Reason();
    ::setenv("WAYLAND_DISPLAY", withoutExtension->WaylandSocket().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", withoutExtension->SessionBusAddress().c_str(), 1);
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    // Answered with "Cancel" once the shell draws it, after a picture.
    std::vector<std::string> lines;
    testing::PicturedDialogUi ui(
        [](FNotResponding& dialog) { return dialog.isVisible(); },
        [] { return TakePictureOfTheDialog(*withoutExtension, "gnome-shell-end-program.png"); },
        [&](FNotResponding& dialog) {
            lines = testing::LinesOf(dialog);
            dialog.CancelButton().click();
        });
    ScopedEndingUi installedUi(ui);
    ClientProcess client(VELLMARK_DESKTOP_CLIENT, {"--no-window"}, {});
    ASSERT_TRUE(client.AwaitLine("ready"));
    EXPECT_FALSE(MTermProc::EndProcess(client.Pid(), 300, "", {}));
    EXPECT_TRUE(ui.pictured);
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(kNotAskedText),
                                               std::string(kSaveFirstOrEnableText),
                                               std::string(kLoseDataText)}));
    EXPECT_TRUE(client.IsRunning());
    const auto& printed = client.LinesSoFar();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "term"), 0);
}

} // namespace
} // namespace vellmark

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    using vellmark::testing::HeadlessGnomeShell;
    HeadlessGnomeShell with(VELLMARK_GNOME_EXTENSION);
    HeadlessGnomeShell without("");
    vellmark::withExtension = &with;
    vellmark::withoutExtension = &without;
    ::unsetenv("DISPLAY");
    ::unsetenv("SWAYSOCK");
    if (without.Started()) {
        ::setenv("WAYLAND_DISPLAY", without.WaylandSocket().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        // Shared memory, as on sway: no EGL library to leave a leak behind.
        ::setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "shm", 1);
    } else {
        std::printf("[  NOTE    ] skipping: %s\n", without.Reason().c_str());
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

// SPDX-License-Identifier: MIT
// The program and its main window on a real X server: vellmark-procmgr
// started as a child lists the machine's processes in its window, and an X
// client that closes when asked is ended from the window, end to end.
#include "tests/e2e/TopLevelWindows.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/x11/WindowClientProcess.h"
#include "tests/x11/XvfbServer.h"
#include "ui/RowKey.h"
#include "ui/qt/FProcMgr.h"
#include "ui/qt/ProcessListView.h"
#include "ui/qt/QtEndingUi.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>

namespace vellmark::testing {
extern XvfbServer* e2eServer;
}

namespace vellmark {
namespace {

using testing::e2eServer;

// Its standard output and error, together, are given in output.
int RunToExit(const std::vector<std::string>& environment, std::string& errorOutput,
              const std::string& arguments = "") {
    char path[] = "/tmp/vellmark-e2e-XXXXXX";
    const int fd = ::mkstemp(path);
    std::string command = "env -i";
    for (const auto& variable : environment)
        command += " " + variable;
    command += std::string(" ") + VELLMARK_PROGRAM + " " + arguments + " >" + path + " 2>&1";
    const int status = std::system(command.c_str());
    std::string text(4096, '\0');
    text.resize(
        static_cast<std::size_t>(std::max<ssize_t>(0, ::read(fd, text.data(), text.size()))));
    ::close(fd);
    ::unlink(path);
    errorOutput = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, WithoutADisplaySaysSoAndExitsWithOne) {
    std::string errorOutput;
    EXPECT_EQ(RunToExit({}, errorOutput), 1);
    EXPECT_EQ(errorOutput,
              "vellmark-procmgr: cannot open the display; set DISPLAY to an X server or "
              "WAYLAND_DISPLAY to a Wayland compositor.\n");
    EXPECT_EQ(RunToExit({"DISPLAY=:9999"}, errorOutput), 1);
}

// Answered without a display, whatever the session has.
TEST(Program, HelpAndVersionPrintAndExitWithoutAWindow) {
    std::string output;
    EXPECT_EQ(RunToExit({}, output, "--help"), 0);
    EXPECT_EQ(output.rfind("Usage: vellmark-procmgr", 0), 0u) << output;
    EXPECT_EQ(RunToExit({"DISPLAY=:9999"}, output, "--version"), 0);
    EXPECT_EQ(output, "vellmark-procmgr " VELLMARK_VERSION "\n");
}

TEST(Program, ShowsItsWindowOnTheDisplay) {
    testing::ChildGroup program;
    setenv("DISPLAY", e2eServer->DisplayName().c_str(), 1);
    program.Start(VELLMARK_PROGRAM);
    EXPECT_TRUE(testing::Await([] {
        return testing::HasPaintedWindowTitled(e2eServer->DisplayName(),
                                               "Vellmark Process Manager");
    }));
    QDir().mkpath(VELLMARK_SCREENSHOTS);
    const std::string shot = std::string("import -display ") + e2eServer->DisplayName() +
                             " -window root " + VELLMARK_SCREENSHOTS + "/e2e-program.png";
    EXPECT_EQ(std::system(shot.c_str()), 0);
}

// On an X server where it is the only client (a bare server, an xinit
// session), the program's start-up does not reset the server under its own
// window: each of several programs, each on a server of its own that resets
// when its last client leaves, is still running after its start-up and
// shows its window. Resets take a while and Qt aborts when it cannot
// connect, so a start-up that closed its first connection too early lost
// the race on a busy machine about one time in three.
TEST(Program, StartsOnAServerWhereItIsTheOnlyClient) {
    constexpr int kPrograms = 8;
    std::vector<std::unique_ptr<testing::XvfbServer>> servers;
    std::vector<int> socketsBefore;
    testing::ChildGroup programs;
    for (int i = 0; i < kPrograms; ++i) {
        servers.push_back(std::make_unique<testing::XvfbServer>(std::vector<std::string>{},
                                                                testing::WhenEmpty::Reset));
        socketsBefore.push_back(testing::SocketCountOf(servers.back()->Pid()));
        setenv("DISPLAY", servers.back()->DisplayName().c_str(), 1);
        programs.Start(VELLMARK_PROGRAM);
    }
    setenv("DISPLAY", e2eServer->DisplayName().c_str(), 1);
    for (int i = 0; i < kPrograms; ++i) {
        SCOPED_TRACE("program " + std::to_string(i));
        // No connection of the test's own until the program holds one (the
        // server has a socket more for it): the test's leaving would reset
        // the server under a program still connecting.
        const pid_t pid = programs.Pids()[i];
        const pid_t server = servers[i]->Pid();
        ASSERT_TRUE(testing::Await([&] {
            return !testing::IsRunning(pid) || testing::SocketCountOf(server) > socketsBefore[i];
        }));
        ASSERT_TRUE(testing::IsRunning(pid)) << "it ended during its start-up";
        EXPECT_TRUE(testing::Await([&] {
            return !testing::IsRunning(pid) ||
                   testing::HasWindowTitled(servers[i]->DisplayName(), "Vellmark Process Manager");
        }));
        EXPECT_TRUE(testing::IsRunning(pid)) << "it ended during its start-up";
    }
}

// The main window in this process on the X server: selecting the client's
// row and clicking "&End Process" sends the close request; the client
// exits, and its row goes at the next tick.
// The program's own dialogs, counted.
class CountingEndingUi : public EndingUi {
public:
    std::unique_ptr<EndProgramDialog> CreateEndProgramDialog() override {
        ++dialogsMade;
        return qt.CreateEndProgramDialog();
    }
    void PumpEvents() override { qt.PumpEvents(); }

    QtEndingUi qt;
    int dialogsMade = 0;
};

TEST(MainWindow, EndsAWindowedClientThatCloses) {
    CountingEndingUi ui;
    const ScopedEndingUi installed(ui);
    testing::WindowClientProcess client(e2eServer->DisplayName(), {});
    FProcMgr window;
    window.Timer1().stop(); // the test ticks by itself
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Timer1_Timer();
    ProcessListView& list = window.ListView1();
    auto* row = dynamic_cast<ProcessRow*>(list.RowByKey(RowKey(client.Pid())));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(0), "vellmark-test-WindowClient");
    list.scrollToItem(row);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(row).center());
    ASSERT_TRUE(window.Command1().isEnabled());

    QTest::mouseClick(&window.Command1(), Qt::LeftButton);
    EXPECT_EQ(ui.dialogsMade, 0) << "it closed without the dialog";
    EXPECT_EQ(client.AwaitExit(), testing::kMainWindowClosed);
    EXPECT_NE(list.RowByKey(RowKey(client.Pid())), nullptr) << "gone at the next tick, not at once";
    window.Timer1_Timer();
    EXPECT_EQ(list.RowByKey(RowKey(client.Pid())), nullptr);
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// Ending X11 clients on an Xvfb of the test's own: close requests to the
// unowned top-level windows, hidden ones too, and the dialog for a client
// that does not go.
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "platform/linux/LinuxSystem.h"
#include "tests/ending-linux/RealEnding.h"
#include "tests/x11/WindowClientProcess.h"
#include "tests/x11/XvfbServer.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace vellmark {
namespace {

using testing::kDialogDelayMs;
using testing::ScriptedAnswer;
using testing::WindowClientProcess;
using testing::XvfbServer;

// Lines the client printed, up to its end: it is killed first.
std::vector<std::string> OutputOf(WindowClientProcess& client) {
    ::kill(client.Pid(), SIGKILL); // our child, not yet reaped
    std::vector<std::string> lines;
    for (std::string line = client.NextLine(); !line.empty(); line = client.NextLine())
        lines.push_back(line);
    return lines;
}

class WindowEnding : public ::testing::Test {
protected:
    // The backend's window services read DISPLAY when they first connect.
    static void SetUpTestSuite() {
        server_ = std::make_unique<XvfbServer>();
        ::setenv("DISPLAY", server_->DisplayName().c_str(), 1);
    }
    static void TearDownTestSuite() { server_.reset(); }

    std::unique_ptr<WindowClientProcess> StartClient(std::vector<std::string> options) {
        return std::make_unique<WindowClientProcess>(server_->DisplayName(), options);
    }

    static std::unique_ptr<XvfbServer> server_;
};

std::unique_ptr<XvfbServer> WindowEnding::server_;

struct ClientCase {
    const char* name;
    std::vector<std::string> options;
    test::Answer answer;
    std::size_t dialogs;
    bool ended;
};

void PrintTo(const ClientCase& row, std::ostream* out) {
    *out << row.name;
}

class ClientEnding : public WindowEnding, public ::testing::WithParamInterface<ClientCase> {};

TEST_P(ClientEnding, TheRequestOrTheAnswerDecides) {
    const ClientCase& row = GetParam();
    ScriptedAnswer ui(row.answer);
    const auto client = StartClient(row.options);
    EXPECT_EQ(MTermProc::EndProcess(client->Pid(), kDialogDelayMs, "", {}), row.ended);
    EXPECT_EQ(ui.DialogCount(), row.dialogs);
    if (!row.ended) {
        EXPECT_TRUE(client->IsRunning());
    } else if (row.dialogs == 0) {
        EXPECT_EQ(client->AwaitExit(), testing::kMainWindowClosed);
    } else {
        EXPECT_EQ(client->AwaitExit(), std::nullopt); // killed
        EXPECT_FALSE(client->IsRunning());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clients, ClientEnding,
    ::testing::Values(
        ClientCase{"ClosesOnRequest", {}, test::Answer::EndNow, 0, true},
        ClientCase{"HiddenWindowIsAskedToo", {"--unmapped"}, test::Answer::EndNow, 0, true},
        ClientCase{
            "IgnoresRequestThenEndNow", {"--on-delete=ignore"}, test::Answer::EndNow, 1, true},
        ClientCase{
            "IgnoresRequestThenCancel", {"--on-delete=ignore"}, test::Answer::Cancel, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowEnding, AnOwnedWindowGetsNoRequest) {
    ScriptedAnswer ui(test::Answer::Cancel);
    const auto client = StartClient({"--owned", "--on-delete=ignore"});
    EXPECT_FALSE(MTermProc::EndProcess(client->Pid(), kDialogDelayMs, "", {}));
    EXPECT_EQ(ui.DialogCount(), 1u);
    EXPECT_EQ(OutputOf(*client),
              std::vector<std::string>{"ignored " + std::to_string(client->MainWindow())});
}

// A client whose only window is owned by another client's window gets no
// close request. The ending asks a process that it sent no request by
// SIGTERM instead; this client ignores that, so the dialog comes.
TEST_F(WindowEnding, OnlyOwnedWindowsBringTheDialog) {
    ScriptedAnswer ui(test::Answer::Cancel);
    const auto owner = StartClient({});
    std::unique_ptr<WindowClientProcess> client;
    {
        // An ignored signal stays ignored in the program the child runs.
        const auto previous = std::signal(SIGTERM, SIG_IGN);
        client = StartClient({"--on-delete=ignore", "--set=WM_TRANSIENT_FOR:WINDOW:32:" +
                                                        std::to_string(owner->MainWindow())});
        std::signal(SIGTERM, previous);
    }
    EXPECT_FALSE(MTermProc::EndProcess(client->Pid(), kDialogDelayMs, "", {}));
    EXPECT_EQ(ui.DialogCount(), 1u);
    EXPECT_TRUE(client->IsRunning());
    EXPECT_TRUE(OutputOf(*client).empty());
    EXPECT_TRUE(owner->IsRunning());
}

// In a PID namespace of the test's own: a record whose process ended, and
// whose PID went to a new X client, sends the client no close request.
std::string EndClientThroughAStaleRecord() {
    XvfbServer server;
    ::setenv("DISPLAY", server.DisplayName().c_str(), 1);
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    ScriptedAnswer ui(test::Answer::EndNow);

    auto old = std::make_unique<testing::Child>(VELLMARK_PAUSE_CHILD);
    const pid_t pid = old->Pid();
    CProcess record;
    record.SetProcessID(pid);
    old->KillAndReap();
    if (!testing::GiveNextPid(pid))
        return "skip: ns_last_pid cannot be written";
    WindowClientProcess newcomer(server.DisplayName(), {});
    if (newcomer.Pid() != pid)
        return "the PID was not given out again";

    std::string failures;
    std::int32_t owner = -1;
    if (system.GetWindowThreadProcessId(WindowHandle{newcomer.MainWindow()}, &owner) == 0 ||
        owner != 0)
        failures += "the window was owned by " + std::to_string(owner) + "; ";
    if (system.PostMessage(WindowHandle{newcomer.MainWindow()}, kWmClose, 0, 0))
        failures += "a close request was posted; ";
    if (!record.Terminate(kDialogDelayMs))
        failures += "Terminate did not see its process as ended; ";
    if (ui.DialogCount() != 0)
        failures += "a dialog came; ";
    if (!newcomer.IsRunning())
        failures += "the new client was ended; ";
    return failures;
}

TEST(WindowPidReuse, AStaleRecordSendsTheNewClientNoRequest) {
    testing::ExpectCleanInPidNamespace(EndClientThroughAStaleRecord);
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// Ending an X11 client while its X server is stopped (SIGSTOP): the close
// step waits on the server only until its deadline, the client is not
// signalled, and the dialog says it could not be asked. Once the server
// goes on, the next ending asks the client by its window again.
#include "ending/MTermProc.h"
#include "platform/System.h"
#include "platform/linux/LinuxSystem.h"
#include "tests/ending-linux/RealEnding.h"
#include "tests/support/Await.h"
#include "tests/support/StoppedProcess.h"
#include "tests/x11/ScopedDisplay.h"
#include "tests/x11/WindowClientProcess.h"
#include "tests/x11/XvfbServer.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <ostream>

namespace vellmark {
namespace {

using testing::kDialogDelayMs;
using testing::ScriptedAnswer;
using testing::StoppedProcess;
using testing::WindowClientProcess;
using testing::XvfbServer;

bool Ready(const std::future<bool>& ending) {
    return ending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

struct StopCase {
    const char* name;
    // Whether the window services hold a connection to the server when it
    // stops, or have yet to connect.
    bool connectedBefore;
};

void PrintTo(const StopCase& row, std::ostream* out) {
    *out << row.name;
}

// A backend of the test's own, whose window services have no connection
// yet.
class StoppedDisplay : public ::testing::TestWithParam<StopCase> {
protected:
    XvfbServer server_;
    testing::ScopedDisplayVariable display_;
    linux_backend::LinuxSystem system_;
    ScopedSystem installed_{system_};
};

TEST_P(StoppedDisplay, TheEndingReturnsWithTheNotAskedDialogAndNoSignal) {
    display_.Set(server_.DisplayName());
    WindowClientProcess client(server_.DisplayName(), {});
    if (GetParam().connectedBefore)
        system_.EnumWindows([](WindowHandle) { return true; });

    // Runs on a thread of its own: an ending that waited on the server
    // would fail the test, not hang it, and finishes once the server goes
    // on at the end of the scope.
    std::future<bool> ending;
    {
        ScriptedAnswer ui(test::Answer::Cancel);
        StoppedProcess stopped(server_.Pid());
        ASSERT_TRUE(stopped.Stopped());
        ending = std::async(std::launch::async, [&] {
            return MTermProc::EndProcess(client.Pid(), kDialogDelayMs, "", {});
        });
        ASSERT_TRUE(testing::Await([&] { return Ready(ending); }));
        EXPECT_FALSE(ending.get());
        EXPECT_EQ(ui.DialogCount(), 1u);
        EXPECT_TRUE(ui.EveryDialogNotAsked());
        // SIGTERM would have ended it.
        EXPECT_TRUE(client.IsRunning());
    }

    // Once the server answers again (the services list the client's
    // window), the close request reaches that window.
    ASSERT_TRUE(testing::Await([&] {
        bool listed = false;
        system_.EnumWindows([&](WindowHandle window) {
            std::int32_t pid = 0;
            system_.GetWindowThreadProcessId(window, &pid);
            listed = listed || pid == client.Pid();
            return true;
        });
        return listed;
    }));
    ScriptedAnswer ui(test::Answer::Cancel);
    EXPECT_TRUE(MTermProc::EndProcess(client.Pid(), kDialogDelayMs, "", {}));
    EXPECT_EQ(ui.DialogCount(), 0u);
    EXPECT_EQ(client.AwaitExit(), testing::kMainWindowClosed);
}

INSTANTIATE_TEST_SUITE_P(Servers, StoppedDisplay,
                         ::testing::Values(StopCase{"WhileConnected", true},
                                           StopCase{"BeforeConnecting", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellmark

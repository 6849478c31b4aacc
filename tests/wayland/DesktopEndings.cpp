// SPDX-License-Identifier: MIT
#include "tests/wayland/DesktopEndings.h"

#include "ending/MTermProc.h"
#include "tests/support/Await.h"
#include "tests/support/StoppedProcess.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace vellmark::testing {

// Runs endings through MTermProc::EndProcess and judges them by the return value, the dialogs a
// scripted UI recorded and the lines the client printed. Those lines are the record of events:
// "ready" at the start, "close" for a close request, "term" for a SIGTERM. A scripted UI has to be
// installed before the ending it answers and lasts for its scope, so scopes end before the next
// ending's UI goes in. The longer checks build on the shorter ones.
bool Printed(ClientProcess& client, const std::string& line) {
    const auto& lines = client.LinesSoFar();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::unique_ptr<ClientProcess> StartDesktopClient(const std::vector<std::string>& options) {
    auto client = std::make_unique<ClientProcess>(
        VELLMARK_DESKTOP_CLIENT, options,
        std::vector<std::string>{"QT_QPA_PLATFORM=wayland", "DISPLAY"});
    EXPECT_TRUE(client->AwaitLine("ready"));
    return client;
}

std::vector<WindowHandle> WindowsListedUnder(System& system, pid_t pid) {
    std::vector<WindowHandle> listed;
    system.EnumWindows([&](WindowHandle window) {
        std::int32_t process = 0;
        if (system.GetWindowThreadProcessId(window, &process) == std::uint32_t(pid) &&
            process == pid)
            listed.push_back(window);
        return true;
    });
    return listed;
}

int CountWindowsOfNobody(WindowServices& services) {
    int windows = 0;
    services.EnumWindows([&](WindowHandle window) {
        // Starts at -1, so that the 0 expected below proves that the services wrote it.
        std::int32_t pid = -1;
        EXPECT_EQ(services.GetWindowThreadProcessId(window, &pid), 1u);
        EXPECT_EQ(pid, 0);
        ++windows;
        return true;
    });
    return windows;
}

void ExpectToEndByItsCloseRequest(ClientProcess& client) {
    Answers answers(test::Answer::Cancel);
    EXPECT_TRUE(MTermProc::EndProcess(client.Pid(), kGenerousDelayMs, "", {}));
    EXPECT_TRUE(answers.Dialogs().empty());
    // The client's own exit code, 40, tells a close on request from a death by signal, which
    // yields no code.
    EXPECT_EQ(client.AwaitExit(), kClosedOnRequest);
    EXPECT_TRUE(Printed(client, "close"));
    EXPECT_FALSE(Printed(client, "term"));
}

std::shared_ptr<test::DialogRecord> ExpectNotAsked(pid_t pid) {
    Answers answers(test::Answer::Cancel);
    EXPECT_FALSE(MTermProc::EndProcess(pid, kShortDelayMs, "", {}));
    EXPECT_EQ(answers.Dialogs().size(), 1u);
    // Checked again because EXPECT_EQ goes on after a failure, and the index below needs an
    // element; ASSERT_EQ cannot be used in a function that returns a value.
    if (answers.Dialogs().size() != 1)
        return nullptr;
    EXPECT_TRUE(answers.Dialogs()[0]->notAsked);
    return answers.Dialogs()[0];
}

std::shared_ptr<test::DialogRecord> ExpectAWindowlessClientNotAsked(System& system) {
    const auto client = StartDesktopClient({"--no-window"});
    EXPECT_TRUE(system.IsDisplayClient(client->Pid()));
    auto dialog = ExpectNotAsked(client->Pid());
    EXPECT_FALSE(Printed(*client, "term"));
    EXPECT_TRUE(client->IsRunning());
    return dialog;
}

void ExpectLaterEndingsToLeaveThePromptAlone(ClientProcess& client,
                                             const std::function<bool()>& awaitBothWindows) {
    {
        Answers answers(test::Answer::Cancel);
        EXPECT_FALSE(MTermProc::EndProcess(client.Pid(), kShortDelayMs, "", {}));
    }
    // The next endings must find the prompt already open and listed, or leaving it alone would
    // prove nothing.
    ASSERT_TRUE(client.AwaitLine("prompt"));
    ASSERT_TRUE(awaitBothWindows());
    // The count runs over the client's whole output: the first ending left one "close", so the
    // second brings it to 2 and the third to 3.
    for (const int closes : {2, 3}) {
        Answers answers(test::Answer::Cancel);
        EXPECT_FALSE(MTermProc::EndProcess(client.Pid(), kShortDelayMs, "", {}));
        ASSERT_EQ(answers.Dialogs().size(), 1u);
        EXPECT_FALSE(answers.Dialogs()[0]->notAsked);
        EXPECT_TRUE(Await([&] {
            const auto& lines = client.LinesSoFar();
            return std::count(lines.begin(), lines.end(), std::string("close")) == closes;
        }));
    }
    EXPECT_FALSE(Printed(client, "prompt closed"));
    EXPECT_FALSE(Printed(client, "term"));
    EXPECT_TRUE(client.IsRunning());
}

void ExpectEndingsWhileStoppedToGoWithoutASignal(ClientProcess& client, pid_t server,
                                                 const std::function<bool()>& awaitShown) {
    constexpr int kEndings = 6;
    {
        test::ScriptedEndingUi ui;
        // One Cancel for each ending, since all six share this UI.
        ui.scripts.assign(kEndings, {test::Answer::Cancel, 1});
        ScopedEndingUi installed(ui);
        StoppedProcess stopped(server);
        ASSERT_TRUE(stopped.Stopped());
        // The async policy is needed: a deferred task would never report ready to the poll below.
        std::future<int> ended = std::async(std::launch::async, [&] {
            int count = 0;
            for (int i = 0; i < kEndings; ++i)
                count += MTermProc::EndProcess(client.Pid(), kShortDelayMs, "", {}) ? 1 : 0;
            return count;
        });
        ASSERT_TRUE(Await(
            [&] { return ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        // Getting the result also means the thread is done, so the dialogs can be read from here.
        EXPECT_EQ(ended.get(), 0);
        ASSERT_EQ(ui.Dialogs().size(), std::size_t{kEndings});
        for (const auto& dialog : ui.Dialogs())
            EXPECT_TRUE(dialog->notAsked);
        EXPECT_FALSE(Printed(client, "term"));
    }
    // The block above has ended, which takes down its UI and its hold on the server before the
    // client is asked for good.
    ASSERT_TRUE(awaitShown());
    ExpectToEndByItsCloseRequest(client);
}

} // namespace vellmark::testing

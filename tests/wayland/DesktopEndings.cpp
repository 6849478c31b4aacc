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

bool Printed(ClientProcess& client, const std::string& line) {
    const auto& lines = client.LinesSoFar();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void ExpectLaterEndingsToLeaveThePromptAlone(ClientProcess& client,
                                             const std::function<bool()>& awaitBothWindows) {
    {
        Answers answers(test::Answer::Cancel);
        EXPECT_FALSE(MTermProc::EndProcess(client.Pid(), kShortDelayMs, "", {}));
    }
    ASSERT_TRUE(client.AwaitLine("prompt"));
    ASSERT_TRUE(awaitBothWindows());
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
        ui.scripts.assign(kEndings, {test::Answer::Cancel, 1});
        ScopedEndingUi installed(ui);
        StoppedProcess stopped(server);
        ASSERT_TRUE(stopped.Stopped());
        std::future<int> ended = std::async(std::launch::async, [&] {
            int count = 0;
            for (int i = 0; i < kEndings; ++i)
                count += MTermProc::EndProcess(client.Pid(), kShortDelayMs, "", {}) ? 1 : 0;
            return count;
        });
        ASSERT_TRUE(Await(
            [&] { return ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(ended.get(), 0);
        ASSERT_EQ(ui.Dialogs().size(), std::size_t{kEndings});
        for (const auto& dialog : ui.Dialogs())
            EXPECT_TRUE(dialog->notAsked);
        EXPECT_FALSE(Printed(client, "term"));
    }
    ASSERT_TRUE(awaitShown());
    Answers answers(test::Answer::Cancel);
    EXPECT_TRUE(MTermProc::EndProcess(client.Pid(), kGenerousDelayMs, "", {}));
    EXPECT_TRUE(answers.Dialogs().empty());
    EXPECT_EQ(client.AwaitExit(), kClosedOnRequest);
    EXPECT_FALSE(Printed(client, "term"));
}

} // namespace vellmark::testing

// SPDX-License-Identifier: MIT
#include "tests/wayland/DesktopEndings.h"

#include "ending/MTermProc.h"
#include "tests/support/Await.h"

#include <algorithm>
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

} // namespace vellmark::testing

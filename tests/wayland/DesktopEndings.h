// SPDX-License-Identifier: MIT
// What the tests of endings on Wayland desktops share: the test client's
// lines, the scripted "End Program" answers of a test, and the endings of
// an editor that answers with a save prompt of its own.
#pragma once

#include "ending/EndingUi.h"
#include "tests/support/ClientProcess.h"
#include "tests/unit/ScriptedEndingUi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vellmark::testing {

inline constexpr char kClientAppId[] = "vellmark-test-desktop-client";
inline constexpr int kClosedOnRequest = 40;
// Bounds the first wait only: a client that goes ends it at once.
inline constexpr std::int32_t kGenerousDelayMs = 15000;
inline constexpr std::int32_t kShortDelayMs = 300;

bool Printed(ClientProcess& client, const std::string& line);

// The scripted dialogs of one test, installed for its scope.
class Answers {
public:
    explicit Answers(test::Answer answer) { ui_.scripts = {{answer, 1}}; }
    const std::vector<std::shared_ptr<test::DialogRecord>>& Dialogs() const {
        return ui_.Dialogs();
    }

private:
    test::ScriptedEndingUi ui_;
    ScopedEndingUi installed_{ui_};
};

// Ends the test client started with --ask-to-save, which answers a first
// ending with its save prompt (awaitBothWindows waits until the desktop
// lists both its windows), twice more: each asks its window again and
// leaves the prompt alone. The client answers its requests in the order
// they were sent, so once it has answered the third ending's, it has
// answered every one of the second's.
void ExpectLaterEndingsToLeaveThePromptAlone(ClientProcess& client,
                                             const std::function<bool()>& awaitBothWindows);

// Ends the client while the desktop's process (server) is stopped, several
// times in a row, as a stopped server's queue of connections soon fills
// up: each ending waits on it only until the close step's deadline and
// returns with the dialog that says the client could not be asked, and
// the client gets no signal. The endings run on a thread of their own, so
// that one that waited on the server fails the test instead of hanging
// it. Once the server goes on again (awaitShown waits until it lists the
// client's window again), the window is asked to close.
void ExpectEndingsWhileStoppedToGoWithoutASignal(ClientProcess& client, pid_t server,
                                                 const std::function<bool()>& awaitShown);

} // namespace vellmark::testing

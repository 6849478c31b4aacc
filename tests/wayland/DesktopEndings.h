// SPDX-License-Identifier: MIT
// What the tests of endings on Wayland desktops share: the test client and
// its lines, the scripted "End Program" answers of a test, the windows a
// desktop lists under a process, and the endings each desktop must get
// right.
#pragma once

#include "ending/EndingUi.h"
#include "platform/System.h"
#include "platform/WindowServices.h"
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

// The test's Qt client, drawn through Wayland, once it runs.
std::unique_ptr<ClientProcess> StartDesktopClient(const std::vector<std::string>& options);

// The windows that the system lists under pid, as both their thread and
// their process.
std::vector<WindowHandle> WindowsListedUnder(System& system, pid_t pid);

// How many windows the services list; each must name no process (thread
// 1, process 0), as for a PID that holds no connection to the desktop.
int CountWindowsOfNobody(WindowServices& services);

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

// Ends the client with a generous wait: it goes by its close request,
// with no dialog and no SIGTERM.
void ExpectToEndByItsCloseRequest(ClientProcess& client);

// Ends pid with a short wait: the ending fails after one dialog, which
// says that the process could not be asked (answered "Cancel"). That
// dialog's record; null where there was not exactly one.
std::shared_ptr<test::DialogRecord> ExpectNotAsked(pid_t pid);

// Starts the test client with no window, a client of the desktop all the
// same, and ends it: nothing can ask it, it gets no signal and runs on.
// The ending's dialog, as ExpectNotAsked gives it.
std::shared_ptr<test::DialogRecord> ExpectAWindowlessClientNotAsked(System& system);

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

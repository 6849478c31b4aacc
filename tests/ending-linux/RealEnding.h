// SPDX-License-Identifier: MIT
// Endings on the real Linux backend: children that a test starts, waits for
// and ends itself, by PID, and a scripted "End Program" dialog.
#pragma once

#include "ending/EndingUi.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/linux/PidNamespace.h"
#include "tests/unit/ScriptedEndingUi.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vellmark::testing {

// Short enough for quick tests, long enough for a child to take a request.
inline constexpr std::int32_t kDialogDelayMs = 300;

// A child of the test. It is killed at the end unless the test has reaped
// it: a reaped PID may already name someone else's process.
class Child {
public:
    explicit Child(const std::string& path, std::vector<std::string> arguments = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    // The wait status once the child has exited within the time; nothing
    // while it runs. Reaps it.
    std::optional<int> AwaitExit(int timeoutMs = 5000);
    bool Running() { return !AwaitExit(0); }
    // Kills and reaps it now.
    void KillAndReap();

private:
    pid_t pid_ = 0;
    std::optional<int> status_;
};

// What the ending helper's child does.
struct EndingChildKind {
    bool ignoreTerm = false;
    int extraThreads = 0;
    // The first extra thread fills this much memory.
    int megabytes = 0;
    // The main thread exits once the others are ready: the process runs
    // on with its main thread a zombie.
    bool mainThreadExits = false;
};

// The ending helper's own child (or a copy of it at path) of that kind;
// returns once the kernel shows it so.
std::unique_ptr<Child> StartEndingChild(const EndingChildKind& kind,
                                        const std::string& path = VELLMARK_ENDING_CHILD);
inline std::unique_ptr<Child> StartEndingChild(bool ignoreTerm, int extraThreads = 0,
                                               const std::string& path = VELLMARK_ENDING_CHILD) {
    return StartEndingChild(EndingChildKind{ignoreTerm, extraThreads}, path);
}

// Makes every pidfd call of this process and its children fail with
// ENOSYS, as on a kernel without them or under a system-call filter; for
// a forked child of the test only (RunForked), as it cannot be undone.
// false where the filter cannot be installed.
bool RefusePidfds();
// Makes every netlink socket of this process and its children fail with
// EACCES, as a system-call filter may: the kernel's socket lists cannot
// be read. For a forked child of the test only, as RefusePidfds.
bool RefuseNetlinkSockets();

bool KilledBy(const std::optional<int>& status, int signal);
// The nice value of a thread (or of a process's main thread) from its stat.
std::optional<int> NiceOf(const std::string& statPath);
std::optional<int> NiceOf(pid_t pid);

// A scripted user interface installed for the scope: every dialog gives
// the same answer at its first pump.
class ScriptedAnswer {
public:
    explicit ScriptedAnswer(test::Answer answer);
    std::size_t DialogCount() const { return ui_.Dialogs().size(); }
    // Whether every dialog that came said the process could not be asked.
    bool EveryDialogNotAsked() const {
        for (const auto& dialog : ui_.Dialogs())
            if (!dialog->notAsked)
                return false;
        return true;
    }

private:
    test::ScriptedEndingUi ui_;
    ScopedEndingUi guard_{ui_};
};

} // namespace vellmark::testing

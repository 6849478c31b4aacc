// SPDX-License-Identifier: MIT
// The program and the D-Bus session bus: where there is none, it starts
// none (no dbus-launch, no daemon left behind) and writes nothing in the
// home folder; where there is one, it uses it. Each run is in a forked child
// of the test that adopts what the program leaves behind, so that whatever
// the program started is found as the child's own.
#include "tests/e2e/TopLevelWindows.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/linux/PidNamespace.h"
#include "tests/support/ProcText.h"
#include "tests/x11/XvfbServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace vellmark::testing {
extern XvfbServer* e2eServer;
}

namespace vellmark {
namespace {

namespace fs = std::filesystem;
using testing::e2eServer;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vellmark-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

std::string CommandOf(pid_t pid) {
    const std::string text = testing::ReadVanishingFile("/proc/" + std::to_string(pid) + "/comm");
    return text.substr(0, text.find('\n'));
}

// The program on the test's display with this home folder and runtime
// folder and the session bus address given ("" for none), until its window
// is painted and whileShown has looked; then ended. What it leaves behind
// is ended too, by PID, and named in the result, as is every file in the
// home folder.
std::string RunProgram(const fs::path& home, const fs::path& runtime, const std::string& busAddress,
                       const std::function<std::string()>& whileShown) {
    // Orphans below this process come to it rather than to process 1.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        return "skip: cannot adopt orphans here";
    ::setenv("DISPLAY", e2eServer->DisplayName().c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (busAddress.empty())
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);

    std::string failures;
    {
        testing::ChildGroup program;
        const pid_t pid = program.Start(VELLMARK_PROGRAM);
        if (!testing::Await([&] {
                return !testing::IsRunning(pid) ||
                       testing::HasPaintedWindowTitled(e2eServer->DisplayName(),
                                                       "Vellmark Process Manager");
            }) ||
            !testing::IsRunning(pid))
            failures += "the program showed no window; ";
        else
            failures += whileShown();
    }
    for (const pid_t left : testing::ChildrenOf(::getpid())) {
        if (testing::IsRunning(left))
            failures += "left running: " + CommandOf(left) + "; ";
        testing::KillAndReap(left);
    }
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(home, error))
        failures += "written: " + entry.path().string() + "; ";
    return failures;
}

// A session bus of the test's own, listening on path until it goes.
class SessionBus {
public:
    explicit SessionBus(const fs::path& path)
        : pid_(daemon_.Start("/usr/bin/dbus-daemon",
                             {"--session", "--nofork", "--address=unix:path=" + path.string()})) {
        struct stat info {};
        if (!testing::Await([&] {
                return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
                       testing::SocketCountOf(pid_) > 0;
            }))
            throw std::runtime_error("the session bus did not come up");
        socketsAtStart_ = testing::SocketCountOf(pid_);
    }
    // Whether a client has connected since it came up.
    bool HasClient() const { return testing::SocketCountOf(pid_) > socketsAtStart_; }

private:
    testing::ChildGroup daemon_;
    pid_t pid_;
    int socketsAtStart_ = 0;
};

TEST(Program, WithoutASessionBusStartsNoneAndWritesNoFile) {
    ASSERT_TRUE(fs::exists("/usr/bin/dbus-launch"))
        << "scripts/setup installs dbus-launch, which starts a bus for those who ask";
    const TempDir home, runtime;
    const std::string result = testing::RunForked([&] {
        return RunProgram(home.Path(), runtime.Path(), "", [] {
            fs::create_directories(VELLMARK_SCREENSHOTS);
            const std::string shot = "import -display " + e2eServer->DisplayName() +
                                     " -window root " VELLMARK_SCREENSHOTS
                                     "/e2e-program-without-session-bus.png";
            return std::system(shot.c_str()) == 0 ? "" : "no screenshot; ";
        });
    });
    if (result.starts_with("skip: "))
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}

// The program connects to a session bus named either way.
TEST(Program, UsesTheSessionBusThatIsThere) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named by DBUS_SESSION_BUS_ADDRESS" : "at $XDG_RUNTIME_DIR/bus");
        const TempDir home, runtime, elsewhere;
        const fs::path socket = (named ? elsewhere : runtime).Path() / "bus";
        SessionBus bus(socket);
        const std::string address = named ? "unix:path=" + socket.string() : "";
        const std::string result = testing::RunForked([&] {
            return RunProgram(home.Path(), runtime.Path(), address, [&] {
                return testing::Await([&] { return bus.HasClient(); })
                           ? ""
                           : "the program did not connect to the bus; ";
            });
        });
        EXPECT_EQ(result, "");
    }
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// Launching programs without a shell, and reaping what was launched.
#include "platform/LastError.h"
#include "platform/NativeSystem.h"
#include "platform/linux/LinuxSystem.h"
#include "tests/linux/ChildProcesses.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <string_view>
#include <sys/resource.h>
#include <system_error>

namespace vellmark {
namespace {

const std::string kPauseChild = VELLMARK_PAUSE_CHILD;
const std::string kArgvWriter = VELLMARK_ARGV_WRITER;

// ECHILD means that the PID is no longer a child of the test. For a running child the call gives
// 0, so the answer is false. A zombie also gives false but is reaped by this very call, so a
// second call would give true.
bool IsReaped(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

// Called for its side effect: an enumeration reaps launched children that have ended and that no
// handle holds. The IDs themselves are thrown away.
void EnumerateOnce() {
    std::vector<std::int32_t> ids(8192);
    std::uint32_t needed = 0;
    NativeSystem().EnumProcesses(ids, needed);
}

// A temporary directory of this test alone.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the name it chose over the six X's, so the pattern must be a string that
        // can be written to.
        std::string pattern = (std::filesystem::temp_directory_path() / "vellmark-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<std::string> ReadArguments(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    // Splits at NULs, so spaces and line breaks inside an argument survive: "a b", NUL, "c", NUL
    // gives two arguments and no empty third. A file that is missing gives an empty list.
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

TEST(LinuxLaunch, MissingProgramThrowsNamingIt) {
    try {
        NativeSystem().LaunchProgram("vellmark-no-such-program --flag", 1);
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find("vellmark-no-such-program"), std::string::npos)
            << error.what();
    }
}

TEST(LinuxLaunch, EmptyOrUnbalancedCommandLineIsRejected) {
    for (const char* bad : {"", "  \t ", "prog 'open", "prog \"open"})
        EXPECT_THROW(NativeSystem().LaunchProgram(bad, 1), std::invalid_argument) << bad;
    try {
        // The length of 11 is given because the constructor would otherwise stop at the NUL and
        // pass on only "prog", which is a valid line.
        NativeSystem().LaunchProgram(std::string("prog\0 'open", 11), 1);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("prog\\0 'open"), std::string::npos)
            << error.what();
    }
}

// A NUL would cut an argument short, so that another command ran: the
// line is refused as other lines that do not split are, and nothing starts.
TEST(LinuxLaunch, CommandLineWithANulIsRefusedAndStartsNothing) {
    TempDir dir;
    const auto file = dir.Path() / "argv";
    ::setenv("VELLMARK_ARGV_FILE", file.c_str(), 1);
    using namespace std::string_literals;
    const std::string quoted = "'" + kArgvWriter + "'";
    // The literals carry the s suffix to keep their embedded NULs. The text shown must have each
    // NUL written out as a backslash and a zero, so that the message is not cut short there.
    const struct {
        std::string commandLine;
        std::string shown; // in the error's text
    } cases[] = {
        {kArgvWriter + "\0.evil arg"s, kArgvWriter + "\\0.evil arg"},
        {quoted + " a\0b"s, quoted + " a\\0b"},
        {quoted + " \"\0\""s, quoted + " \"\\0\""},
        {"\0"s + quoted, "\\0" + quoted},
        {"true\0 --flag"s, "true\\0 --flag"},
    };
    for (const auto& c : cases) {
        try {
            NativeSystem().LaunchProgram(c.commandLine, 1);
            ADD_FAILURE() << "no error for " << c.shown;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.shown), std::string::npos) << error.what();
        }
    }
    // A started writer writes its arguments before it ends: once no child
    // of the test runs, the file would be there.
    ASSERT_TRUE(testing::Await([] {
        // Waits for every child to stop running first. A check made too early could miss a file
        // that a wrongly started writer had yet to write.
        const auto children = testing::ChildrenOf(::getpid());
        return std::none_of(children.begin(), children.end(), testing::IsRunning);
    }));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(LinuxLaunch, ShellCharactersReachTheProgramLiterally) {
    TempDir dir;
    const auto file = dir.Path() / "argv";
    ::setenv("VELLMARK_ARGV_FILE", file.c_str(), 1);
    const std::string commandLine =
        "'" + kArgvWriter + "' 'a b' \"c \\\"d\\\" $HOME\" e\\ f * ~ ';' '|' '&' $(x) `y` > z";
    const std::int32_t pid = NativeSystem().LaunchProgram(commandLine, 1);
    ASSERT_GT(pid, 0);
    const ProcessHandle handle = NativeSystem().OpenProcess(kSynchronize, false, pid);
    ASSERT_TRUE(handle);
    EXPECT_EQ(NativeSystem().WaitForSingleObject(handle, 10000), kWaitObject0);
    // Closing the last handle is what reaps the ended child, so IsReaped is asked only afterwards.
    NativeSystem().CloseHandle(handle);
    EXPECT_TRUE(IsReaped(pid));
    const std::vector<std::string> expected = {"a b", "c \"d\" $HOME", "e f", "*", "~", ";", "|",
                                               "&",   "$(x)",          "`y`", ">", "z"};
    EXPECT_EQ(ReadArguments(file), expected);
}

TEST(LinuxLaunch, LaunchedChildIsReapedOnceNoHandleHoldsIt) {
    const std::int32_t pid = NativeSystem().LaunchProgram("'" + kPauseChild + "'", 1);
    ASSERT_GT(pid, 0);
    const ProcessHandle handle = NativeSystem().OpenProcess(kProcessAllAccess, false, pid);
    ASSERT_TRUE(handle);
    ::kill(pid, SIGKILL);
    // The kill takes effect a little later, so the state is waited for. Otherwise the enumeration
    // below might find the child still running and show nothing.
    testing::AwaitZombie(pid);

    // Held: enumerations leave it a zombie, so its PID stays its own.
    EnumerateOnce();
    EXPECT_EQ(testing::ProcessState(pid), 'Z');
    EXPECT_EQ(NativeSystem().WaitForSingleObject(handle, 0), kWaitObject0);

    NativeSystem().CloseHandle(handle);
    EXPECT_TRUE(IsReaped(pid));

    // Not held at all: the next enumeration reaps it.
    const std::int32_t second = NativeSystem().LaunchProgram("'" + kPauseChild + "'", 6);
    ::kill(second, SIGKILL);
    testing::AwaitZombie(second);
    EnumerateOnce();
    EXPECT_TRUE(IsReaped(second));
    const ProcessHandle gone = NativeSystem().OpenProcess(kProcessQueryInformation, false, second);
    // With the child reaped its PID names no process, which is reported as an invalid parameter
    // and not as denied access.
    EXPECT_FALSE(gone);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

// The soft descriptor limit of a process, as its limits file shows it.
std::string SoftDescriptorLimitOf(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (!line.starts_with("Max open files"))
            continue;
        std::istringstream fields(line.substr(std::string_view("Max open files").size()));
        std::string soft;
        fields >> soft;
        return soft;
    }
    return "";
}

TEST(LinuxLaunch, TheProgramRaisesItsDescriptorLimitAndLaunchesUnderTheOneItStartedWith) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max <= 64)
        GTEST_SKIP() << "the hard limit leaves no room below it";
    const rlim_t started = std::min<rlim_t>(limit.rlim_max / 2, 1024);
    const testing::ScopedDescriptorLimit startedWith(started);
    linux_backend::LinuxSystem system;
    system.RaiseDescriptorLimit();
    rlimit raised{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &raised), 0);
    EXPECT_EQ(raised.rlim_cur, limit.rlim_max);

    const pid_t pid = system.LaunchProgram(kPauseChild, 1);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    EXPECT_EQ(SoftDescriptorLimitOf(pid), std::to_string(started));
    // A launch before any raise passes on what this program has.
    linux_backend::LinuxSystem unraised;
    const pid_t other = unraised.LaunchProgram(kPauseChild, 1);
    ASSERT_GT(other, 0);
    ASSERT_TRUE(testing::AwaitSleepingIn(other, kPauseChild));
    EXPECT_EQ(SoftDescriptorLimitOf(other), std::to_string(limit.rlim_max));
    testing::KillAndReap(pid);
    testing::KillAndReap(other);
}

} // namespace
} // namespace vellmark

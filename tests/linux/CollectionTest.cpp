// SPDX-License-Identifier: MIT
// The process collection and its records on the real Linux backend.
#include "inventory/CProcesses.h"
#include "platform/NativeSystem.h"
#include "tests/linux/ChildProcesses.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <system_error>

namespace vellmark {
namespace {

namespace fs = std::filesystem;

// Live processes of this machine are the data: the tests start small helper programs, or launch
// them through Add, and compare the collection's records with what was started. A child looked up
// by PID is started before the collection is built, since its list is used without a Refresh.
// Records are held by pointer and can outlast the list that gave them, so a test may go on using
// one after a later Refresh.
const std::string kPauseChild = VELLMARK_PAUSE_CHILD;
const std::string kArgvWriter = VELLMARK_ARGV_WRITER;

// Module numbers start at 1 and the executable is module 1, so a count of 0 skips the loop and
// gives false. The match is exact and on the file name without its folder.
bool HasModule(const CProcess& record, const std::string& name) {
    for (std::int32_t i = 1; i <= record.ModuleCount(); ++i) {
        if (record.ModuleName(i) == name)
            return true;
    }
    return false;
}

TEST(LinuxCollection, ChildIsListedWithNamesModulesAndMemory) {
    testing::ChildGroup children;
    const pid_t pid = children.Start(kPauseChild);
    // Until the child sleeps in the helper program, its name, modules and memory figures may not
    // be the ones checked below.
    ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    CProcesses processes;
    ASSERT_TRUE(processes.RunningNT());
    ASSERT_TRUE(processes.Valid(pid));
    const auto record = processes.Item(0, pid);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ModuleName(), "vellmark-test-PauseChild");
    EXPECT_EQ(record->ModuleName(1, true), fs::canonical(kPauseChild).string());
    // This is the name glibc is loaded under, so the helper has to be linked to glibc dynamically.
    EXPECT_TRUE(HasModule(*record, "libc.so.6"));
    EXPECT_GT(record->WorkingSetSize(), 0);
    EXPECT_GT(record->ModuleImageSize(), 0);
    EXPECT_NE(record->ModuleEntryPoint(), 0u);
}

TEST(LinuxCollection, AddLaunchesAndGivesTheRecord) {
    CProcesses processes;
    const auto countBefore = processes.Count();
    const auto record = processes.Add("'" + kPauseChild + "'");
    ASSERT_TRUE(record);
    const std::int32_t pid = record->ProcessID();
    EXPECT_GT(pid, 0);
    EXPECT_EQ(processes.Count(), countBefore);
    EXPECT_EQ(processes.NewEnum().back(), record);
    ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    record->Refresh();
    EXPECT_EQ(record->ModuleName(), "vellmark-test-PauseChild");
    // Ours: ended through its own handle, then gone at the next refresh.
    EXPECT_TRUE(NativeSystem().TerminateProcess(record->hProcess(), 0));
    EXPECT_EQ(NativeSystem().WaitForSingleObject(
                  record->hProcess(), static_cast<std::uint32_t>(testing::kPatience.count())),
              kWaitObject0);
}

TEST(LinuxCollection, EndedChildIsGoneAfterTheNextRefresh) {
    const pid_t pid = testing::SpawnProgram(kPauseChild);
    CProcesses processes;
    EXPECT_TRUE(processes.Valid(pid));
    // Killing alone is not enough: an unreaped child stays in /proc as a zombie and keeps its PID.
    testing::KillAndReap(pid);
    processes.Refresh();
    EXPECT_FALSE(processes.Valid(pid));
    EXPECT_FALSE(processes.Item(0, pid));
}

TEST(LinuxCollection, HeldRecordStaysUsableAfterTwoRefreshes) {
    testing::ChildGroup children;
    const pid_t pid = children.Start(kPauseChild);
    ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    CProcesses processes;
    const auto record = processes.Item(0, pid);
    ASSERT_TRUE(record);
    processes.Refresh();
    processes.Refresh();
    // The collection now gives a different object for the same PID, so the checks below depend on
    // the held record's own handle.
    EXPECT_NE(processes.Item(0, pid), record);
    EXPECT_TRUE(record->hProcess());
    record->Refresh();
    EXPECT_EQ(record->ModuleName(), "vellmark-test-PauseChild");
    EXPECT_GT(record->WorkingSetSize(), 0);
}

TEST(LinuxCollection, MissingProgramGivesAnErrorAndChangesNothing) {
    CProcesses processes;
    const auto count = processes.Count();
    const auto records = processes.NewEnum().size();
    EXPECT_THROW(processes.Add("vellmark-no-such-program"), std::system_error);
    EXPECT_EQ(processes.Count(), count);
    // Count stays the same even after a successful Add, so the size of NewEnum is what would show
    // a stray record.
    EXPECT_EQ(processes.NewEnum().size(), records);
}

TEST(LinuxCollection, CommandLineWithANulGivesAnErrorAndChangesNothing) {
    CProcesses processes;
    const auto records = processes.NewEnum().size();
    // The length 5 takes in the NUL, the space and "arg"; without it the string would end at the
    // NUL and be empty.
    EXPECT_THROW(processes.Add(kPauseChild + std::string("\0 arg", 5)), std::invalid_argument);
    EXPECT_EQ(processes.NewEnum().size(), records);
}

TEST(LinuxCollection, ShellCharactersReachTheLaunchedProgramLiterally) {
    std::string pattern = (fs::temp_directory_path() / "vellmark-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const fs::path file = dir / "argv";
    ::setenv("VELLMARK_ARGV_FILE", file.c_str(), 1);
    CProcesses processes;
    const auto record = processes.Add(kArgvWriter + " '$USER; ls' \"*\" a|b");
    // The writer may have ended before the record opened it; it writes
    // its file whole before it ends.
    if (record) {
        EXPECT_EQ(NativeSystem().WaitForSingleObject(record->hProcess(), 30000), kWaitObject0);
    }
    // The length is given because the text holds NULs: 9 characters and a NUL, then 1 and a NUL,
    // then 3 and a NUL make 10 + 2 + 4 = 16.
    const std::string expected("$USER; ls\0*\0a|b\0", 16);
    std::string text;
    // A file that is not there yet reads as empty, so polling goes on. Output longer than expected
    // also ends the wait and then fails the comparison.
    EXPECT_TRUE(testing::Await([&] {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
        return text.size() >= expected.size();
    }));
    EXPECT_EQ(text, expected);
    fs::remove_all(dir);
}

// The descriptors open with no record held and with the latest look at this
// process: what the backend holds for other processes besides their kept
// files (a guard of one in its first clock tick, the folder of the latest
// look) follows what else runs on the machine.
int SettledDescriptorCount() {
    CProcess self;
    self.SetProcessID(static_cast<std::int32_t>(::getpid()));
    return testing::OpenDescriptorCount();
}

TEST(LinuxCollection, DescriptorCountSameAfterManyRefreshes) {
    CProcesses(); // the backend's own descriptors, opened once
    const int before = SettledDescriptorCount();
    {
        CProcesses processes;
        for (int i = 0; i < 100; ++i)
            processes.Refresh();
    }
    EXPECT_EQ(SettledDescriptorCount(), before);
}

} // namespace
} // namespace vellmark

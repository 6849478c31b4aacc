// SPDX-License-Identifier: MIT
// Processes that try to confuse or stall the inventory: odd file names, a
// great many mappings, a long status file, and the records made of them.
#include "inventory/CProcesses.h"
#include "platform/NativeSystem.h"
#include "tests/linux/ChildProcesses.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <set>
#include <stdlib.h>

namespace vellmark {
namespace {

namespace fs = std::filesystem;

const std::string kPauseChild = VELLMARK_PAUSE_CHILD;
const std::string kMapFiles = VELLMARK_MAP_FILES;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vellmark-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void WriteFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
}

// The map-files helper, started on a folder and stopped once it has
// mapped every file there; killed and reaped when it goes.
class MappingChild {
public:
    MappingChild(const fs::path& program, const fs::path& folder)
        : pid_(testing::SpawnProgram(program, {folder})) {
        int status = 0;
        while (::waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
        stopped_ = WIFSTOPPED(status);
        if (!stopped_)
            pid_ = -1; // exited, and reaped above
    }
    ~MappingChild() {
        if (pid_ > 0)
            testing::KillAndReap(pid_);
    }
    MappingChild(const MappingChild&) = delete;
    MappingChild& operator=(const MappingChild&) = delete;
    pid_t Pid() const { return pid_; }
    bool Ready() const { return stopped_; }

private:
    pid_t pid_;
    bool stopped_ = false;
};

std::shared_ptr<CProcess> RecordOf(pid_t pid) {
    auto record = std::make_shared<CProcess>();
    record->SetProcessID(pid);
    return record;
}

TEST(HostileProcesses, NamesWithNewlinesAndBackslashesAreTheFilesOwn) {
    TempDir dir;
    const fs::path program = dir.Path() / "map\nfiles";
    fs::copy_file(kMapFiles, program);
    const fs::path libraries = dir.Path() / "libs";
    fs::create_directory(libraries);
    // The kernel shows a newline in a maps path as "\012" and leaves a
    // backslash as it is, so the third and fourth look like the first.
    const std::vector<std::string> names = {"new\nline.so", "back\\slash.so", "text\\012.so",
                                            "mixed\n\\012.so", "a\\b\\012c\\"};
    for (const auto& name : names)
        WriteFile(libraries / name);
    MappingChild child(program, libraries);
    ASSERT_TRUE(child.Ready());

    const auto record = RecordOf(child.Pid());
    ASSERT_TRUE(record->hProcess());
    EXPECT_EQ(record->ModuleName(), "map\nfiles");
    EXPECT_EQ(record->ModuleName(1, true), fs::canonical(program).string());
    std::set<std::string> paths;
    for (std::int32_t i = 1; i <= record->ModuleCount(); ++i)
        paths.insert(record->ModuleName(i, true));
    for (const auto& name : names) {
        const std::string path = fs::canonical(libraries / name).string();
        EXPECT_TRUE(paths.contains(path)) << path;
    }
}

TEST(HostileProcesses, TwentyThousandMappedFilesAreAllListedOnEveryRefresh) {
    constexpr int kFiles = 20000;
    TempDir dir;
    for (int i = 0; i < kFiles; ++i)
        WriteFile(dir.Path() / ("m" + std::to_string(i)));
    MappingChild child(kMapFiles, dir.Path());
    ASSERT_TRUE(child.Ready());

    const std::string folder = fs::canonical(dir.Path()).string() + "/";
    CProcesses processes;
    for (int refresh = 0; refresh < 2; ++refresh) { // the second from the cache
        processes.Refresh();
        const auto record = processes.Item(0, child.Pid());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->ModuleName(), "vellmark-test-MapFiles");
        std::set<std::string> mapped;
        std::uintptr_t previous = 0;
        for (std::int32_t i = 2; i <= record->ModuleCount(); ++i) {
            const std::string path = record->ModuleName(i, true);
            if (path.starts_with(folder))
                mapped.insert(path);
            // Behind the executable, in address order.
            EXPECT_GT(record->ModuleBaseAddress(i), previous) << i;
            previous = record->ModuleBaseAddress(i);
        }
        EXPECT_EQ(mapped.size(), static_cast<std::size_t>(kFiles));
        EXPECT_EQ(record->ModuleImageSize(record->ModuleCount() / 2), 4096);
        EXPECT_GT(record->WorkingSetSize(), 0);
    }
}

TEST(HostileProcesses, ModuleInformationPastTheCountIsZero) {
    testing::ChildGroup children;
    const pid_t pid = children.Start(kPauseChild);
    ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    const auto record = RecordOf(pid);
    const std::int32_t count = record->ModuleCount();
    ASSERT_GE(count, 2);
    ASSERT_LT(count, 1024); // entries behind it were never filled (0)
    EXPECT_NE(record->ModuleBaseAddress(count), 0u);
    for (const std::int32_t module : {count + 1, 1024}) {
        // Entry 0 would name the executable on this system.
        EXPECT_EQ(record->ModuleBaseAddress(module), 0u) << module;
        EXPECT_EQ(record->ModuleImageSize(module), 0) << module;
        EXPECT_EQ(record->ModuleEntryPoint(module), 0u) << module;
    }
}

// The length of status before its VmRSS line, or 0 without one.
std::size_t StatusBytesBeforeRss(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto at = text.find("\nVmRSS:");
    return at == std::string::npos ? 0 : at;
}

TEST(HostileProcesses, StatusPastEightKilobytesStillGivesTheMemoryFigures) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to join thousands of groups";
    // A child in 4,000 groups: their list comes before the memory lines.
    std::vector<gid_t> groups(4000);
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i] = static_cast<gid_t>(200000 + i);
    std::string path = kPauseChild;
    char* const argv[] = {path.data(), nullptr};
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgroups(groups.size(), groups.data()) == 0)
            ::execv(path.c_str(), argv);
        ::_exit(127);
    }
    struct Reaper {
        pid_t pid;
        ~Reaper() { testing::KillAndReap(pid); }
    } reaper{pid};
    // The groups are joined before the exec: the child is ready once it
    // pauses in the program.
    ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    ASSERT_GT(StatusBytesBeforeRss(pid), 8192u);

    const auto record = RecordOf(pid);
    ASSERT_TRUE(record->hProcess());
    EXPECT_EQ(record->ModuleName(), "vellmark-test-PauseChild");
    EXPECT_GT(record->WorkingSetSize(), 0);
    EXPECT_GE(record->PeakWorkingSetSize(), record->WorkingSetSize());
    EXPECT_GT(record->PageFileUsage(), 0);
}

} // namespace
} // namespace vellmark

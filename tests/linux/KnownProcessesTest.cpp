// SPDX-License-Identifier: MIT
// What the Linux backend keeps of a process between looks, and how each
// kind of change makes it look again: against real child processes that
// exec, map a file or change their user ID, and with a kernel that numbers
// no processes forced on the backend.
#include "platform/linux/KnownProcesses.h"

#include "platform/LastError.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/LookAhead.h"
#include "platform/linux/ModuleOutline.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/linux/PidNamespace.h"
#include "tests/support/Nobody.h"

#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace vellmark {
namespace {

using linux_backend::KnownProcess;
using linux_backend::KnownProcesses;
using linux_backend::LinuxSystem;

const std::string kPauseChild = VELLMARK_PAUSE_CHILD;
constexpr std::uint32_t kQuery = kProcessQueryInformation;

// Takes the place of the kernel's process numbers when passed to LinuxSystem. It answers 0 for
// whatever process it is asked about, the value that stands for no number in these tests, so the
// backend has only the start time to tell one process from the next.
std::uint64_t NoIdentity(int) {
    return 0;
}

// --- what a new look forgets ---

struct RefitCase {
    // Names the row in a failure message. The loop runs through all rows in one test, so without
    // it a failure would not show which change caused it.
    const char* change;
    // Edits the inputs of the second Refit in place. The entry still holds its own copy of the
    // earlier status, so the refit has an old and a new state to compare.
    void (*apply)(linux_backend::ProcStat&, std::string&, linux_backend::ProcStatus&);
    // False where a user or group ID changed. True is not enough for the probes to survive: the
    // test expects them kept only if imageKept holds as well, so an exec row with rightsKept true
    // still loses them.
    bool rightsKept;
    // Covers the executable's path and the module list together, which stand or fall as one in
    // this table.
    bool imageKept;
};

// The rows pair changes that look alike but differ in effect. More vmSize alone keeps the module
// list, as a grown heap or a data mapping adds no module, while more vmLib or vmExe means new
// executable mappings and drops it. The ID rows drop the probes but keep the image.
const RefitCase kRefitCases[] = {
    {"nothing", [](auto&, auto&, auto&) {}, true, true},
    {"counters",
     [](auto& stat, auto&, auto& status) {
         // Such figures move between almost any two looks at a busy process. If they counted as a
         // change, nothing would ever be kept and each look would read the modules again.
         stat.minorFaults += 10;
         status.vmRss += 4096;
         status.vmHwm += 4096;
     },
     true, true},
    {"real user", [](auto&, auto&, auto& status) { status.uid[0] = 1; }, false, true},
    {"saved user", [](auto&, auto&, auto& status) { status.uid[2] = 1; }, false, true},
    {"group", [](auto&, auto&, auto& status) { status.gid[1] = 1; }, false, true},
    {"exec: new stack", [](auto& stat, auto&, auto&) { stat.startStack += 4096; }, true, false},
    {"exec: new code", [](auto& stat, auto&, auto&) { stat.startCode += 4096; }, true, false},
    {"exec: new name", [](auto&, auto& comm, auto&) { comm = "other"; }, true, false},
    {"heap grown or data mapped", [](auto&, auto&, auto& status) { status.vmSize += 4096; }, true,
     true},
    {"a library loaded", [](auto&, auto&, auto& status) { status.vmLib += 4096; }, true, false},
    {"executable code", [](auto&, auto&, auto& status) { status.vmExe += 4096; }, true, false},
};

// Works on a bare entry with made-up figures, so no process is needed: one Refit sets the starting
// state, the facts are filled in by hand, one thing is changed, and a second Refit shows what is
// left.
TEST(KnownProcessTest, ANewLookForgetsWhatItsChangeMayHaveChanged) {
    for (const RefitCase& c : kRefitCases) {
        linux_backend::ProcStat stat;
        stat.startCode = 0x1000;
        stat.endCode = 0x2000;
        stat.startStack = 0x7000;
        std::string comm = "prog";
        linux_backend::ProcStatus status;
        // Marks both sets of IDs as read, so that the rows changing an ID compare two known values
        // and not a known one with an unknown one.
        status.hasUid = status.hasGid = true;
        status.vmSize = 1 << 20;
        KnownProcess process;
        // The store keeps each look's status after the refit, as here.
        process.Refit(stat, comm, status);
        process.status = status;
        // 0 is the probes' answer for a right that is there. Setting it by hand means that a probe
        // which is no longer 0 after the second Refit has been forgotten.
        process.vmReadProbe = process.signalProbe = 0;
        process.exeKnown = true;
        process.exe = std::make_shared<const std::string>("/bin/prog");
        // An empty list will do, since only whether the pointer is still set is looked at.
        process.modules = std::make_shared<const linux_backend::ModuleList>();

        c.apply(stat, comm, status);
        process.Refit(stat, comm, status);
        // Kept rights stand for one image, too.
        EXPECT_EQ(process.signalProbe == 0, c.rightsKept && c.imageKept) << c.change;
        EXPECT_EQ(process.vmReadProbe == 0, c.rightsKept && c.imageKept) << c.change;
        EXPECT_EQ(process.exeKnown && process.modules != nullptr, c.imageKept) << c.change;
        // The name follows the latest look in every row, also where all other facts are kept.
        EXPECT_EQ(process.comm, comm) << c.change;
    }
}

// --- the store on real processes ---

TEST(KnownProcessesTest, FactsOfAnUnchangedProcessAreKeptUntilItIsNoLongerListed) {
    testing::ChildGroup children;
    const pid_t pid = children.Start(kPauseChild);
    ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    // A start time counts in clock ticks, so two processes started within one tick can share it.
    // Only once that tick has passed can no later process carry the same PID and start time, which
    // is what the check of confirmed below relies on.
    ASSERT_TRUE(testing::AwaitTicksPastStart(pid));
    KnownProcesses known;
    KnownProcess* first = nullptr;
    ASSERT_EQ(known.Look(pid, KnownProcesses::Age::kNow, first), 0);
    EXPECT_TRUE(first->confirmed); // started ticks before: its start time names it
    // For a process its start time already names, the entry holds no kernel number.
    EXPECT_EQ(first->identity, 0u);
    EXPECT_EQ(known.ReadModules(*first, KnownProcesses::ModuleDetail::kOutline), 0);
    ASSERT_NE(first->modules, nullptr);
    // This copy keeps the first list alive. A list read anew therefore could not end up at the
    // same address, and the pointer comparison further down really shows that nothing was read
    // again.
    const auto modules = first->modules;
    ASSERT_NE(known.ExePath(*first), nullptr);
    // Compares the shared pointers, not the text: a second call has to hand out the very string
    // the first one stored.
    EXPECT_EQ(known.ExePath(*first), first->exe); // read once
    EXPECT_EQ(*known.ExePath(*first), std::filesystem::canonical(kPauseChild).string());
    EXPECT_EQ(known.SignalProbe(*first), 0);

    KnownProcess* again = nullptr;
    ASSERT_EQ(known.Look(pid, KnownProcesses::Age::kNow, again), 0);
    // The entry stays at its address from look to look while the process remains the same, so the
    // earlier pointer still serves.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->modules, modules); // not read again
    EXPECT_EQ(again->signalProbe, 0);

    // The listed PIDs leave out the child. An entry survives KeepOnly if it is listed or if the
    // predicate says it is held, so the first call keeps the child by the predicate alone and the
    // second drops it.
    const std::int32_t others[] = {1};
    known.KeepOnly(others, [pid](std::int32_t held) { return held == pid; });
    EXPECT_NE(known.Find(pid), nullptr); // held
    known.KeepOnly(others, [](std::int32_t) { return false; });
    EXPECT_EQ(known.Find(pid), nullptr);

    // Killing alone would not do: a process that has exited keeps its directory in /proc until it
    // is reaped, and the look below expects ENOENT.
    testing::KillAndReap(pid);
    KnownProcess* gone = nullptr;
    EXPECT_EQ(known.Look(pid, KnownProcesses::Age::kNow, gone), ENOENT);
}

// Two stages of sharing are checked: within one process, the first module and the executable use
// one string, and across two processes of one program, each module's path does.
TEST(KnownProcessesTest, TwoProcessesOfOneProgramShareTheirPaths) {
    testing::ChildGroup children;
    const pid_t pids[] = {children.Start(kPauseChild), children.Start(kPauseChild)};
    for (const pid_t pid : pids)
        ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    KnownProcesses known;
    std::shared_ptr<const linux_backend::ModuleList> lists[2];
    for (int i = 0; i < 2; ++i) {
        KnownProcess* process = nullptr;
        ASSERT_EQ(known.Look(pids[i], KnownProcesses::Age::kNow, process), 0);
        ASSERT_EQ(known.ReadModules(*process, KnownProcesses::ModuleDetail::kOutline), 0);
        lists[i] = process->modules;
        ASSERT_FALSE(lists[i]->modules.empty());
        // Pointers are compared here. ExePath was never called, so the path of the executable has
        // been filled in on the way to the module list, and from the same string.
        EXPECT_EQ(lists[i]->modules.front().path, process->exe);
    }
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(lists[0]->modules.size(), lists[1]->modules.size());
    for (std::size_t m = 0; m < lists[0]->modules.size(); ++m)
        EXPECT_EQ(lists[0]->modules[m].path, lists[1]->modules[m].path) << m;
}

// The counterpart of the confirmed case: within the start tick the start time is no proof yet, so
// the entry must carry the kernel's number. Kernels that give none skip the test.
TEST(KnownProcessesTest, AProcessSeenInItsFirstTickIsNamedByTheKernelsNumberOfIt) {
    if (linux_backend::ProcessIdentityOf(::getpid()) == 0)
        GTEST_SKIP() << "this kernel does not number processes";
    // Whether the look falls in the child's first tick is a matter of timing. Each attempt takes a
    // new child and a new store, and after twenty that came too late the test is skipped, not
    // failed.
    for (int attempt = 0; attempt < 20; ++attempt) {
        testing::ChildGroup children;
        KnownProcesses known;
        const pid_t pid = children.Start(kPauseChild);
        KnownProcess* process = nullptr;
        ASSERT_EQ(known.Look(pid, KnownProcesses::Age::kNow, process), 0);
        if (process->confirmed)
            continue; // the clock moved on before the look: try again
        // Reads the number a second way, from a pidfd opened here. The child has not been reaped,
        // so its PID cannot have passed to another process between the look and this call.
        const linux_backend::UniqueFd pidfd = linux_backend::OpenPidfd(pid);
        EXPECT_EQ(process->identity, linux_backend::ProcessIdentity(pidfd.Get()));
        return;
    }
    GTEST_SKIP() << "never looked at a child within its first tick";
}

// --- how each kind of change is seen, through the backend ---

// A forked child of the test that sets itself up, waits for a byte on a
// pipe, does its change, writes a byte back and pauses.
class ChangingChild {
public:
    // The change and the setup may be lambdas with captures, as each has a type of its own. The
    // default setup captures nothing and so converts to the plain function pointer named as the
    // default type.
    template <class Change, class Setup = bool (*)()>
    explicit ChangingChild(
        Change change, Setup setup = [] { return true; }) {
        // The first pipe carries the word to start from the test to the child, the second the
        // child's answer back.
        int go[2], done[2];
        // Close-on-exec is what makes ChangeByExec work: a successful exec closes the child's
        // ends, and the waiting read in the test then finds the end of the pipe.
        if (::pipe2(go, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        pid_ = ::fork();
        // The child never leaves this block: it exits with 1 if the setup or a pipe fails, and
        // otherwise pauses until killed. Should the thread that forked it end first, the kernel
        // kills it, so no paused child is left behind.
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            char byte = 0;
            if (!setup() || ::read(go[0], &byte, 1) != 1)
                ::_exit(1);
            // Reached only by changes that return. One that runs a new image gets here only if the
            // exec failed, and then answers 'n'.
            const char result = change() ? 'y' : 'n';
            if (::write(done[1], &result, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(go[0]);
        ::close(done[1]);
        // The test keeps one end of each pipe and has closed the other two. Had it kept its own
        // copy of the answer pipe's write end, the read in ChangeByExec would not end when the
        // child's copy closes.
        go_ = go[1];
        done_ = done[0];
        // Once its first tick is over, the child can be named by its start time, so the tests that
        // follow do not depend on how quickly they look.
        if (!testing::AwaitTicksPastStart(pid_))
            throw std::runtime_error("the clock did not move on");
    }
    ~ChangingChild() {
        ::close(go_);
        ::close(done_);
        testing::KillAndReap(pid_);
    }
    // A copy would close the same descriptors and reap the same PID a second time.
    ChangingChild(const ChangingChild&) = delete;
    ChangingChild& operator=(const ChangingChild&) = delete;
    pid_t Pid() const { return pid_; }
    // Lets the child change; true once it says it did and has gone back to
    // its pause, so that what it touches on its way there is counted
    // before anyone looks. A child that execs closes the pipe instead.
    bool Change() {
        const char byte = 'g';
        char result = 0;
        // The answer byte is written before the child calls pause, so a look right after the read
        // could find it still running. State 'S', the interruptible sleep, shows that it has
        // arrived.
        return ::write(go_, &byte, 1) == 1 && ::read(done_, &result, 1) == 1 && result == 'y' &&
               testing::Await([this] { return testing::ProcessState(pid_) == 'S'; });
    }
    // Returns in both outcomes: a successful exec ends the read with no byte, a failed one sends
    // 'n'. The result is not passed on, so callers wait for the child to sleep in the new program
    // before they go by the change.
    void ChangeByExec() {
        const char byte = 'g';
        char result = 0;
        if (::write(go_, &byte, 1) == 1)
            ::read(done_, &result, 1); // ends when the exec closes the pipe
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    int done_ = -1;
};

// What one look through the public interface shows. Both members stay empty if the process cannot
// be opened, so callers that need modules check for them first.
struct Seen {
    std::string exe;
    std::vector<ModuleHandle> modules;
};

Seen Look(System& system, pid_t pid) {
    // An open looks at the process anew, whatever the age of the latest look.
    Seen seen;
    const ProcessHandle handle = system.OpenProcess(kProcessAllAccess, false, pid);
    if (!handle)
        return seen;
    seen.exe = system.GetModuleFileNameEx(handle, 0);
    // Room for 1024 handles is given, and the count comes back in bytes. With handles of 8 bytes,
    // a needed of 40 cuts the vector to 40 / 8 = 5 entries.
    seen.modules.resize(1024);
    std::uint32_t needed = 0;
    if (system.EnumProcessModules(handle, seen.modules, needed))
        seen.modules.resize(needed / sizeof(ModuleHandle));
    else
        seen.modules.clear();
    system.CloseHandle(handle);
    return seen;
}

TEST(KnownProcessesTest, AnExecIsSeenAtTheNextLook) {
    LinuxSystem system;
    ChangingChild child([] {
        const char* argv[] = {VELLMARK_PAUSE_CHILD, nullptr};
        ::execv(argv[0], const_cast<char* const*>(argv));
        // Only a failed exec comes this far. It makes the child answer 'n'.
        return false;
    });
    const Seen before = Look(system, child.Pid());
    // A fork runs the image of its parent until it execs, so the child's executable is at first
    // the test program itself.
    EXPECT_EQ(before.exe, std::filesystem::canonical("/proc/self/exe").string());
    child.ChangeByExec();
    // The new image is set up a little after the pipe closes.
    ASSERT_TRUE(testing::AwaitSleepingIn(child.Pid(), kPauseChild));
    const std::string pauseChild = std::filesystem::canonical(kPauseChild).string();
    const Seen after = Look(system, child.Pid());
    EXPECT_EQ(after.exe, pauseChild);
    ASSERT_FALSE(after.modules.empty());
    EXPECT_NE(after.modules, before.modules);
}

TEST(KnownProcessesTest, AFileMappedIsANewModuleAtTheNextLook) {
    LinuxSystem system;
    ChangingChild child([] {
        const int fd = ::open(VELLMARK_PAUSE_CHILD, O_RDONLY | O_CLOEXEC);
        // Mapped executable on purpose: a mapping that can only be read adds no module, as the
        // test of the data mapping shows. A length of one byte is enough, since the kernel maps
        // whole pages.
        const bool mapped =
            fd >= 0 && ::mmap(nullptr, 1, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0) != MAP_FAILED;
        return mapped;
    });
    const Seen before = Look(system, child.Pid());
    ASSERT_FALSE(before.modules.empty());
    ASSERT_TRUE(child.Change());
    const Seen after = Look(system, child.Pid());
    // Exactly one more. A list kept from before would give the old count.
    EXPECT_EQ(after.modules.size(), before.modules.size() + 1);
    EXPECT_EQ(after.exe, before.exe);
}

TEST(KnownProcessesTest, ForksWithTheSameMappingsShareOneListUntilOneMapsAnotherFile) {
    // Both children are forks of this test and so have the same files at the same addresses, which
    // makes their module lists equal. They also share this change, but only one of them is told to
    // make it.
    const auto mapPauseChild = [] {
        const int fd = ::open(VELLMARK_PAUSE_CHILD, O_RDONLY | O_CLOEXEC);
        return fd >= 0 &&
               ::mmap(nullptr, 1, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0) != MAP_FAILED;
    };
    ChangingChild changing(mapPauseChild);
    ChangingChild staying(mapPauseChild);
    KnownProcesses known;
    // Looks and reads the outline in one step. Null stands for a failure of either, and the
    // callers check for it before they use the list.
    const auto listOf = [&](pid_t pid) -> linux_backend::SharedModuleList {
        KnownProcess* process = nullptr;
        if (known.Look(pid, KnownProcesses::Age::kNow, process) != 0 ||
            known.ReadModules(*process, KnownProcesses::ModuleDetail::kOutline) != 0)
            return nullptr;
        return process->modules;
    };
    const auto before = listOf(changing.Pid());
    ASSERT_NE(before, nullptr);
    // Pointer equality: the second process gets the list object already made for the first, not an
    // equal one of its own.
    EXPECT_EQ(listOf(staying.Pid()), before);

    ASSERT_TRUE(changing.Change());
    const auto after = listOf(changing.Pid());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->modules.size(), before->modules.size() + 1);
    // The list is shared, so the change in one process must lead to a new list for it. Altering
    // the old one in place would have given the process that stayed a module it never mapped.
    EXPECT_EQ(listOf(staying.Pid()), before);
    EXPECT_EQ(before->modules.size(), after->modules.size() - 1); // never changed
}

TEST(KnownProcessesTest, ALibraryLoadedIsANewModuleAtTheNextLook) {
    LinuxSystem system;
    // Loading takes place in the child after the fork, so the test program itself does not gain
    // the plugin.
    ChangingChild child([] { return ::dlopen(VELLMARK_TEST_PLUGIN, RTLD_NOW) != nullptr; });
    const Seen before = Look(system, child.Pid());
    ASSERT_FALSE(before.modules.empty());
    ASSERT_TRUE(child.Change());
    const Seen after = Look(system, child.Pid());
    ASSERT_EQ(after.modules.size(), before.modules.size() + 1);
    // Look has closed its own handle, so a new one is needed to ask for the names of the handles
    // it returned.
    const ProcessHandle handle = system.OpenProcess(kProcessAllAccess, false, child.Pid());
    std::vector<std::string> paths;
    for (const ModuleHandle module : after.modules)
        paths.push_back(system.GetModuleFileNameEx(handle, module));
    system.CloseHandle(handle);
    EXPECT_NE(std::find(paths.begin(), paths.end(),
                        std::filesystem::canonical(VELLMARK_TEST_PLUGIN).string()),
              paths.end());
}

// --- outlines: the modules without their extents, asked of the kernel ---

// One address of each module (its handle or its base) and its path, in
// the list's order, to compare lists read apart.
std::vector<std::pair<std::uintptr_t, std::string>>
Contents(const linux_backend::ModuleList& list,
         std::uintptr_t linux_backend::Module::*address = &linux_backend::Module::base) {
    // The paths are copied out as text, since lists from different stores have no strings in
    // common and their pointers would differ even for equal names.
    std::vector<std::pair<std::uintptr_t, std::string>> contents;
    for (const auto& module : list.modules)
        contents.emplace_back(module.*address, std::string(list.PathOf(module)));
    return contents;
}

// Tries the query once on this process's own maps. Only an error that means unsupported counts as
// no. After any other error the test still runs, so that a real failure shows there and is not
// hidden by a skip.
bool KernelGivesOutlines() {
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    linux_backend::ModuleList list;
    linux_backend::PathPool pool;
    std::string scratch;
    const int error = linux_backend::ReadModuleOutline(maps, "", list, pool, scratch);
    ::close(maps);
    return !linux_backend::OutlineUnsupported(error);
}

TEST(KnownProcessesTest, AnOutlineNamesTheModulesAsTheMapsDo) {
    if (!KernelGivesOutlines())
        GTEST_SKIP() << "this kernel answers no mapping queries; outlines come from the maps";
    // The space and the newline matter to the store that reads maps, which is text with one line
    // for each mapping. Both stores have to come to the same name.
    const std::string odd = ::testing::TempDir() + "vellmark outline\nodd";
    const std::string gone = ::testing::TempDir() + "vellmark-outline-deleted";
    for (const std::string& path : {odd, gone})
        std::ofstream(path) << std::string(1 << 13, 'x');
    ChangingChild child([&] {
        const auto mapExecutable = [](const std::string& path) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            return fd >= 0 &&
                   ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0) != MAP_FAILED;
        };
        // A library, one file mapped executable twice, a name with a
        // newline, a deleted file, and executable memory of no file.
        return ::dlopen(VELLMARK_TEST_PLUGIN, RTLD_NOW) != nullptr &&
               mapExecutable(VELLMARK_PAUSE_CHILD) && mapExecutable(VELLMARK_PAUSE_CHILD) &&
               mapExecutable(odd) && mapExecutable(gone) && ::unlink(gone.c_str()) == 0 &&
               ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) !=
                   MAP_FAILED;
    });
    ASSERT_TRUE(child.Change());
    KnownProcesses asked;
    KnownProcesses fromMaps;
    // Makes this store take its outlines from the text of maps, while the other one asks the
    // kernel. Both look at the same paused child, so a difference between the lists comes from the
    // way of reading.
    fromMaps.ReadOutlinesFromMaps();
    linux_backend::SharedModuleList lists[2];
    for (KnownProcesses* known : {&asked, &fromMaps}) {
        KnownProcess* process = nullptr;
        ASSERT_EQ(known->Look(child.Pid(), KnownProcesses::Age::kNow, process), 0);
        ASSERT_EQ(known->ReadModules(*process, KnownProcesses::ModuleDetail::kOutline), 0);
        lists[known == &asked ? 0 : 1] = process->modules;
    }
    // Tells that the two ways were really taken: an outline asked of the kernel has no extents,
    // while reading the maps yields them along with the names. Without this check both lists could
    // have come from the maps and would agree trivially.
    EXPECT_FALSE(lists[0]->extents);
    EXPECT_TRUE(lists[1]->extents);
    // Compared by handle and path, since only one of the lists has extents.
    const auto named = Contents(*lists[0], &linux_backend::Module::handle);
    EXPECT_EQ(named, Contents(*lists[1], &linux_backend::Module::handle));
    const auto has = [&](const std::string& path) {
        return std::any_of(named.begin(), named.end(),
                           [&](const auto& module) { return module.second == path; });
    };
    EXPECT_TRUE(has(std::filesystem::canonical(odd).string()));
    // The kernel adds this ending to the path of a file that was unlinked while mapped. The path
    // is built by hand because canonical would fail on a file that is no longer there.
    EXPECT_TRUE(has(gone + " (deleted)"));
    // The child mapped this file twice. Both mappings count as one module, so the path may appear
    // only once.
    EXPECT_EQ(std::count_if(named.begin(), named.end(),
                            [&](const auto& module) {
                                return module.second ==
                                       std::filesystem::canonical(VELLMARK_PAUSE_CHILD).string();
                            }),
              1);
    std::filesystem::remove(odd);
}

TEST(KnownProcessesTest, ExtentsAreReadWhenFirstAskedForAndAModuleUnloadedByThenHasNone) {
    // Set in the child by the setup, after the fork, and read there again by the change. The
    // test's own copy stays null. Being static, it can be used by both lambdas without a capture.
    static void* plugin = nullptr;
    ChangingChild child(
        [] { return ::dlclose(plugin) == 0; },
        [] { return (plugin = ::dlopen(VELLMARK_TEST_PLUGIN, RTLD_NOW)) != nullptr; });
    LinuxSystem system;
    const Seen seen = Look(system, child.Pid());
    // This handle stays open across the unloading. The questions below are therefore asked about a
    // module list taken before the change.
    const ProcessHandle handle = system.OpenProcess(kProcessAllAccess, false, child.Pid());
    ASSERT_TRUE(handle);
    ModuleHandle pluginModule = 0;
    for (const ModuleHandle module : seen.modules) {
        if (system.GetModuleFileNameEx(handle, module) ==
            std::filesystem::canonical(VELLMARK_TEST_PLUGIN).string())
            pluginModule = module;
    }
    // 0 is left only if no module had the plugin's path. The steps below would then test nothing.
    ASSERT_NE(pluginModule, 0u);
    ASSERT_TRUE(child.Change());

    ModuleInfo info;
    // The outline still lists the plugin. Its extents are asked for only now, after the dlclose,
    // and a reading of the present maps no longer finds it, so the call fails and the name is gone
    // too.
    EXPECT_FALSE(system.GetModuleInformation(handle, pluginModule, info));
    EXPECT_EQ(info.BaseOfDll, 0u);
    EXPECT_EQ(system.GetModuleFileNameEx(handle, pluginModule), "");
    // The modules that stay have the extents their maps show.
    std::ifstream mapsFile("/proc/" + std::to_string(child.Pid()) + "/maps");
    const std::string mapsText((std::istreambuf_iterator<char>(mapsFile)),
                               std::istreambuf_iterator<char>());
    linux_backend::ModuleList expected;
    // Builds the expected list straight from the text of maps, without the store, so that the
    // answers of the system are checked against a separate reading.
    linux_backend::CollectModules(mapsText, seen.exe, expected);
    for (const ModuleHandle module : seen.modules) {
        if (module == pluginModule)
            continue;
        const linux_backend::Module* shown = expected.Find(module);
        ASSERT_NE(shown, nullptr) << module;
        ASSERT_TRUE(system.GetModuleInformation(handle, module, info)) << module;
        EXPECT_EQ(info.BaseOfDll, shown->base);
        // The size is the distance from base to end: a module from 0x7000 to 0x9000 has 0x2000
        // bytes.
        EXPECT_EQ(info.SizeOfImage, shown->end - shown->base);
    }
    system.CloseHandle(handle);
}

// Differs from the unloaded plugin above, which lost its name. Here the maps cannot be read any
// more, so there is no newer list to replace the one held, and it goes on giving names. The
// extents were never read and can no longer be had.
TEST(KnownProcessesTest, AnEndedProcessStillNamesItsModulesButGivesNoExtents) {
    testing::ChildGroup children;
    const pid_t pid = children.Start(kPauseChild);
    ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    LinuxSystem system;
    const ProcessHandle handle = system.OpenProcess(kProcessAllAccess, false, pid);
    ASSERT_TRUE(handle);
    std::vector<ModuleHandle> modules(1024);
    std::uint32_t needed = 0;
    ASSERT_TRUE(system.EnumProcessModules(handle, modules, needed));
    modules.resize(needed / sizeof(ModuleHandle));
    ASSERT_GE(modules.size(), 2u);
    std::vector<std::string> names;
    for (const ModuleHandle module : modules)
        names.push_back(system.GetModuleFileNameEx(handle, module));
    testing::KillAndReap(pid);
    // A timeout of 0 only asks for the state. kWaitObject0 means that the process has ended, and
    // the loop below depends on the system knowing that.
    ASSERT_EQ(system.WaitForSingleObject(handle, 0), kWaitObject0);

    for (std::size_t i = 0; i < modules.size(); ++i) {
        ModuleInfo info;
        EXPECT_FALSE(system.GetModuleInformation(handle, modules[i], info)) << i;
        EXPECT_EQ(system.GetModuleFileNameEx(handle, modules[i]), names[i]) << i;
    }
    system.CloseHandle(handle);
}

TEST(KnownProcessesTest, AGrownHeapOrADataMappingKeepsTheListWhichStaysTrue) {
    const std::string dataFile = ::testing::TempDir() + "vellmark-data-mapping";
    std::ofstream(dataFile) << std::string(1 << 16, 'd');
    ChangingChild child([&] {
        const int fd = ::open(dataFile.c_str(), O_RDONLY | O_CLOEXEC);
        // Neither of the two file mappings is executable. One stays and one is unmapped again, so
        // the virtual size goes up and down without a module coming or going.
        void* kept = fd >= 0 ? ::mmap(nullptr, 1 << 16, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        void* dropped =
            fd >= 0 ? ::mmap(nullptr, 1 << 12, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
        // The heap grown by a megabyte that is used.
        void* heap = ::sbrk(1 << 20);
        if (kept == MAP_FAILED || dropped == MAP_FAILED || heap == reinterpret_cast<void*>(-1))
            return false;
        // Touches each new page, so that the heap is not only reserved but in use.
        std::memset(heap, 1, 1 << 20);
        return ::munmap(dropped, 1 << 12) == 0;
    });
    KnownProcesses known;
    KnownProcess* process = nullptr;
    ASSERT_EQ(known.Look(child.Pid(), KnownProcesses::Age::kNow, process), 0);
    ASSERT_EQ(known.ReadModules(*process, KnownProcesses::ModuleDetail::kExtents), 0);
    const auto before = process->modules;
    // Copied as a number, because Status gives the figures of the latest look and the next look
    // replaces them.
    const std::int64_t sizeBefore = known.Status().vmSize;
    ASSERT_TRUE(child.Change());

    ASSERT_EQ(known.Look(child.Pid(), KnownProcesses::Age::kNow, process), 0);
    // Shows that the look did see a change. Kept are 1 MiB of heap and 64 KiB of the file, 1048576
    // + 65536 = 1114112 bytes. Without this check, an unchanged list might only mean that nothing
    // had happened.
    EXPECT_GT(known.Status().vmSize, sizeBefore);
    ASSERT_EQ(known.ReadModules(*process, KnownProcesses::ModuleDetail::kExtents), 0);
    EXPECT_EQ(process->modules, before); // not read again
    // A store that never saw the process reads its modules now. If the kept list has the same
    // contents, keeping it was right and not merely cheap.
    KnownProcesses fresh;
    KnownProcess* seenAfresh = nullptr;
    ASSERT_EQ(fresh.Look(child.Pid(), KnownProcesses::Age::kNow, seenAfresh), 0);
    ASSERT_EQ(fresh.ReadModules(*seenAfresh, KnownProcesses::ModuleDetail::kExtents), 0);
    EXPECT_EQ(Contents(*seenAfresh->modules), Contents(*before));
    std::filesystem::remove(dataFile);
}

// Raises CAP_SETUID from the permitted set into the effective one.
bool TakeSetuid() {
    // The 0 names the calling process. Version 3 of the interface splits each capability set over
    // two 32-bit entries, hence the array of two. CAP_SETUID is below 32 and so lies in the first.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective |= 1u << CAP_SETUID;
    // Fails if the permitted set lacks the capability, as raising it into the effective set is
    // only allowed from there.
    return ::syscall(SYS_capset, &header, data) == 0;
}

TEST(SignalAnswerStabilityTest, AnAnswerStandsOnlyWhereNeitherSideCanChangeIt) {
    using linux_backend::ProcStatus;
    using linux_backend::SignalAnswerStability;
    // The four IDs go in the order real, effective, saved, file system, the order in which the
    // kernel lists them in status.
    const auto status = [](std::uint32_t real, std::uint32_t effective, std::uint32_t saved,
                           std::uint32_t fileSystem, bool setuidPermitted) {
        ProcStatus made;
        made.hasUid = true;
        made.uid[0] = real;
        made.uid[1] = effective;
        made.uid[2] = saved;
        made.uid[3] = fileSystem;
        made.setuidPermitted = setuidPermitted;
        return made;
    };
    const ProcStatus plain = status(1000, 1000, 1000, 1000, false);
    // The same IDs as in plain, but marked as not read. The numbers alone must not make an answer
    // stand.
    ProcStatus unread = plain;
    unread.hasUid = false;
    // The two flags describe the watching side, the status the target. The right to kill any
    // process outweighs all the target could change, but only in the initial namespace: with it,
    // four mixed IDs still give a lasting answer, while in a namespace of its own even one plain
    // ID does not.
    const struct {
        const char* what;
        bool initialNamespace;
        bool mayKillAny;
        ProcStatus target;
        bool stands;
    } cases[] = {
        {"one ID, no right to set others", true, false, plain, true},
        {"another real ID", true, false, status(1, 1000, 1000, 1000, false), false},
        {"another effective ID", true, false, status(1000, 1, 1000, 1000, false), false},
        {"another saved ID", true, false, status(1000, 1000, 1, 1000, false), false},
        {"another file system ID", true, false, status(1000, 1000, 1000, 1, false), false},
        {"another saved and file system ID", true, false, status(1000, 1000, 1, 1, false), false},
        {"the right to set any ID", true, false, status(1000, 1000, 1000, 1000, true), false},
        {"no user IDs read", true, false, unread, false},
        {"this program may kill any", true, true, status(0, 0, 1, 0, true), true},
        {"in a user namespace of its own, may kill", false, true, plain, false},
        {"in a user namespace of its own", false, false, plain, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignalAnswerStability(c.initialNamespace, c.mayKillAny).Stands(c.target),
                  c.stands)
            << c.what;
}

// A target process that this program may signal, running as nobody, that
// becomes user 1 without an exec; and how it may.
struct UserChangeCase {
    const char* how;
    // Runs in the child before it waits on the pipe. It leaves the child as nobody, with the one
    // means by which the change can later take it to user 1.
    bool (*setup)();
    bool (*change)();
    // Watched from a user namespace of the watcher's own, which holds
    // every capability there and none over the target.
    bool watcherInOwnNamespace;
};

// Without privilege, a process may set its user IDs only to ones it already has. The second and
// fourth rows therefore save ID 1 beforehand. In the third, PR_SET_KEEPCAPS keeps the permitted
// capabilities through the change to nobody, but not the effective ones, so the change has to
// raise CAP_SETUID first.
const UserChangeCase kUserChangeCases[] = {
    {"root kept as its saved ID", [] { return testing::BecomeNobody(0); },
     [] {
         // In setresuid, -1 leaves an ID as it is. The first call takes the effective ID back to 0
         // from the saved one, and that gives the second the right to set all three to 1, after
         // which no way back is left.
         return ::setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)) == 0 &&
                ::setresuid(1, 1, 1) == 0;
     },
     false},
    {"another user's ID kept as its saved ID", [] { return testing::BecomeNobody(1); },
     [] { return ::setresuid(1, 1, 1) == 0; }, false},
    {"the right to set any ID kept",
     [] { return ::prctl(PR_SET_KEEPCAPS, 1) == 0 && testing::BecomeNobody(); },
     [] { return TakeSetuid() && ::setresuid(1, 1, 1) == 0; }, false},
    {"watched from a user namespace", [] { return testing::BecomeNobody(1); },
     [] { return ::setresuid(1, 1, 1) == 0; }, true},
};

TEST(KnownProcessesTest, AUserIdChangeTakesTheRightToEndAtTheNextLook) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the processes other users";
    for (const UserChangeCase& c : kUserChangeCases) {
        SCOPED_TRACE(c.how);
        ChangingChild target(c.change, c.setup);
        const pid_t pid = target.Pid();
        // The watcher has to be nobody as well, and it cannot return to root. It therefore runs in
        // a fork, while the test stays root for the next row. The fork inherits the pipe ends, so
        // Change works from there. An empty string means success, "skip: " that the row could not
        // be tried.
        const std::string scenario = testing::RunForked([&]() -> std::string {
            if (!testing::BecomeNobody())
                return "skip: cannot become nobody";
            if (c.watcherInOwnNamespace && ::unshare(CLONE_NEWUSER) != 0)
                return "skip: no user namespace";
            LinuxSystem system;
            // Opened while both sides are nobody, so the right to end the process is granted, and
            // the store has an answer that it must not reuse after the change.
            const ProcessHandle before = system.OpenProcess(kQuery | kProcessTerminate, false, pid);
            if (!before)
                return "nobody could not open nobody's process to end it";
            if (!target.Change())
                return "the target did not change its user";
            const ProcessHandle after = system.OpenProcess(kQuery | kProcessTerminate, false, pid);
            if (after)
                return "a right to end kept after the process became another user's";
            if (GetLastError() != kErrorAccessDenied)
                return "refused with " + std::to_string(GetLastError());
            // The handle from before cannot end it either: the kernel decides.
            if (system.TerminateProcess(before, 0))
                return "ended another user's process";
            system.CloseHandle(before);
            return "";
        });
        // Leaves out this row only. GTEST_SKIP would return from the test and drop the remaining
        // rows too.
        if (scenario.starts_with("skip: ")) {
            std::printf("skipped: %s\n", scenario.c_str());
            continue;
        }
        EXPECT_EQ(scenario, "");
        // The target must have outlived the attempt to end it through the old handle.
        EXPECT_TRUE(testing::IsRunning(pid));
    }
}

TEST(KnownProcessesTest, AnExecThatMakesAProcessDumpableAgainGivesTheRightToReadIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the processes another user";
    // Nobody's process that no one else may read (not dumpable) until it
    // runs a new image.
    ChangingChild target(
        [] {
            const char* argv[] = {VELLMARK_PAUSE_CHILD, nullptr};
            ::execv(argv[0], const_cast<char* const*>(argv));
            return false;
        },
        [] { return testing::BecomeNobody() && ::prctl(PR_SET_DUMPABLE, 0) == 0; });
    const pid_t pid = target.Pid();
    const std::string scenario = testing::RunForked([&]() -> std::string {
        if (!testing::BecomeNobody())
            return "skip: cannot become nobody";
        LinuxSystem system;
        // Watcher and target have the same user here, so the refusal comes from the dumpable flag
        // alone. It also leaves a refused answer in the store.
        if (system.OpenProcess(kQuery | kProcessVmRead, false, pid))
            return "read a process that is not dumpable";
        // Running an ordinary program makes a process dumpable again. No ID changes, so the new
        // image is the one sign that the refused answer no longer holds. This is why kept rights
        // are tied to the image.
        target.ChangeByExec();
        if (!testing::AwaitSleepingIn(pid, kPauseChild))
            return "the target did not run its new image";
        // Another process in between, as a refresh's next record is, so
        // that the refused open's look no longer serves.
        system.CloseHandle(system.OpenProcess(kQuery, false, ::getpid()));
        const ProcessHandle after = system.OpenProcess(kQuery | kProcessVmRead, false, pid);
        if (!after)
            return "refused with " + std::to_string(GetLastError()) + " after the exec";
        system.CloseHandle(after);
        return "";
    });
    if (scenario.starts_with("skip: "))
        GTEST_SKIP() << scenario;
    EXPECT_EQ(scenario, "");
}

// --- a kernel without the numbers: the start time alone ---

TEST(KnownProcessesTest, WithoutTheKernelsNumbersAnEndedProcessIsToldByItsStartTime) {
    LinuxSystem system(NoIdentity);
    const pid_t pid = testing::SpawnProgram(kPauseChild);
    const ProcessHandle held = system.OpenProcess(kProcessAllAccess, false, pid);
    ASSERT_TRUE(held);
    std::uint64_t created = 0;
    ASSERT_TRUE(system.GetProcessCreationTime(held, created));
    // The mask covers the low 24 bits of the creation time, where the kernel's number would show
    // if there were one.
    EXPECT_EQ(created & 0xFFFFFF, 0u); // no number below the start time
    EXPECT_EQ(system.WaitForSingleObject(held, 0), kWaitTimeout);
    testing::KillAndReap(pid);
    EXPECT_EQ(system.WaitForSingleObject(held, 0), kWaitObject0);
    EXPECT_FALSE(system.TerminateProcess(held, 0));
    // An ended process refuses to be terminated with this error, and its handle stays valid until
    // it is closed.
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    system.CloseHandle(held);
}

// Returns an empty string on success, a text for a failure, and one starting with "skip: " if the
// PID could not be had again. It is run in a PID namespace of its own, where few other processes
// compete for the next PID.
std::string HeldPidGivenOutAgainWithoutTheKernelsNumbers() {
    LinuxSystem system(NoIdentity);
    const pid_t first = testing::SpawnProgram(kPauseChild);
    const ProcessHandle held = system.OpenProcess(kProcessAllAccess, false, first);
    if (!held)
        return "cannot open the first child";
    // A later tick, so that the start times differ.
    if (!testing::AwaitTicksPastStart(first))
        return "the clock did not move on";
    // The order matters: a PID is free only once its process has been reaped, and only then can
    // the next child be given it.
    testing::KillAndReap(first);
    testing::GiveNextPid(first);
    const pid_t second = testing::SpawnProgram(kPauseChild);
    std::string result;
    if (second != first) {
        result = "skip: the PID was not given out again";
    } else {
        // While held, the PID means the ended first child.
        const ProcessHandle again = system.OpenProcess(kProcessAllAccess, false, first);
        if (system.WaitForSingleObject(held, 0) != kWaitObject0)
            result = "the held child does not count as ended";
        else if (system.TerminateProcess(held, 0) || (again && system.TerminateProcess(again, 0)))
            result = "ended the process that reused the PID";
        else if (!testing::IsRunning(second))
            result = "the second child is gone";
        system.CloseHandle(again);
    }
    // Closing the last handle gives up the claim of the first child on the PID. Before this, the
    // open below would not mean the second one.
    system.CloseHandle(held);
    // Once nothing holds it, the PID means the second child.
    if (result.empty()) {
        const ProcessHandle fresh = system.OpenProcess(kProcessAllAccess, false, second);
        if (!fresh || system.WaitForSingleObject(fresh, 0) != kWaitTimeout)
            result = "the second child cannot be opened as running";
        system.CloseHandle(fresh);
    }
    testing::KillAndReap(second);
    return result;
}

TEST(KnownProcessesTest, WithoutTheKernelsNumbersAHeldPidGivenOutAgainNeverReachesTheNewProcess) {
    testing::ExpectCleanInPidNamespace(HeldPidGivenOutAgainWithoutTheKernelsNumbers);
}

// --- the executable first, though a library lies below it ---

TEST(KnownProcessesTest, TheExecutableComesFirstThoughAFileIsMappedBelowIt) {
    // Below any executable the linker places, above the lowest address a
    // program may map.
    constexpr std::uintptr_t kLow = 0x100000;
    LinuxSystem system;
    ChangingChild child([] {
        const int fd = ::open(VELLMARK_PAUSE_CHILD, O_RDONLY | O_CLOEXEC);
        // MAP_FIXED_NOREPLACE gives exactly this address or fails, and never replaces a mapping
        // already there. A failure makes the child answer 'n', and the test is then skipped.
        return fd >= 0 && ::mmap(reinterpret_cast<void*>(kLow), 4096, PROT_READ | PROT_EXEC,
                                 MAP_PRIVATE | MAP_FIXED_NOREPLACE, fd, 0) != MAP_FAILED;
    });
    if (!child.Change())
        GTEST_SKIP() << "cannot map a file that low here";
    const Seen seen = Look(system, child.Pid());
    ASSERT_GE(seen.modules.size(), 2u);
    // In plain address order the file at kLow, 0x100000 or 1 MiB, would come first. The entry at
    // index 0 being higher shows that the executable was moved ahead of it.
    EXPECT_GT(seen.modules[0], kLow);
    EXPECT_EQ(seen.exe, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_NE(std::find(seen.modules.begin(), seen.modules.end(), kLow), seen.modules.end());
    const ProcessHandle handle = system.OpenProcess(kProcessAllAccess, false, child.Pid());
    // The path was first read with handle 0, which means the executable, and now with the handle
    // of the first entry. Both must name the same file.
    EXPECT_EQ(system.GetModuleFileNameEx(handle, seen.modules[0]), seen.exe);
    EXPECT_EQ(system.GetModuleFileNameEx(handle, kLow),
              std::filesystem::canonical(kPauseChild).string());
    system.CloseHandle(handle);
}

// --- the files kept open between looks ---

TEST(KnownProcessesTest, KeptFilesShowTheFiguresAsOfEachLookAndFailOnceTheProcessIsGone) {
    ChangingChild child([] {
        void* heap = ::sbrk(1 << 20);
        if (heap == reinterpret_cast<void*>(-1))
            return false;
        std::memset(heap, 1, 1 << 20);
        return true;
    });
    KnownProcesses known;
    KnownProcess* process = nullptr;
    ASSERT_EQ(known.Look(child.Pid(), KnownProcesses::Age::kNow, process), 0);
    // One process looked at, one counted, though a look shows both its stat and its status
    // figures.
    EXPECT_EQ(known.KeptFiles(), 1u);
    const std::int64_t residentBefore = known.Status().vmRss;
    const std::uint64_t faultsBefore = known.Stat().minorFaults;
    ASSERT_TRUE(child.Change());

    KnownProcess* again = nullptr;
    ASSERT_EQ(known.Look(child.Pid(), KnownProcesses::Age::kNow, again), 0);
    EXPECT_EQ(again, process);
    // The child touched 1 MiB of new heap, so the resident size must be at least 1048576 bytes
    // larger. Files kept open would miss that if an earlier reading were served again.
    EXPECT_GE(known.Status().vmRss, residentBefore + (1 << 20));
    EXPECT_GT(known.Stat().minorFaults, faultsBefore);
    // The directory, opened only now, is of the process.
    std::string exe;
    ASSERT_TRUE(linux_backend::ReadProcLink(known.Directory(), "exe", exe));
    EXPECT_EQ(exe, std::filesystem::canonical("/proc/self/exe").string());

    testing::KillAndReap(child.Pid());
    KnownProcess* gone = nullptr;
    // The file opened for the dead child does not turn to another process. The look fails, and
    // with it the kept file is dropped, so ended processes do not use up descriptors.
    EXPECT_EQ(known.Look(child.Pid(), KnownProcesses::Age::kNow, gone), ENOENT);
    EXPECT_EQ(known.KeptFiles(), 0u);
}

// Counters read through the backend, as a list's tick reads them.
MemoryCounters CountersOf(System& system, pid_t pid) {
    MemoryCounters counters;
    const ProcessHandle handle = system.OpenProcess(kProcessAllAccess, false, pid);
    if (handle)
        system.GetProcessMemoryInfo(handle, counters);
    system.CloseHandle(handle);
    return counters;
}

// 4 << 20 is 4194304 bytes, or 1024 pages of 4096.
constexpr std::size_t kGrowth = 4 << 20;
// Anonymous memory mapped before the first look and touched only later:
// the virtual size stays, the resident size grows.
void* g_untouched = nullptr;

struct GrowthCase {
    const char* how;
    bool (*setup)();
    bool (*change)();
    // False for memory that was mapped before the first look: it counts as private writable memory
    // from the mapping on, whether touched or not.
    bool committedGrows; // PageFileUsage: private writable memory
};

// In the first row only the resident size moves. Anything that took an unchanged virtual size to
// mean unchanged counters would give the old figures there. In the second row both sizes grow.
const GrowthCase kGrowthCases[] = {
    {"touching memory mapped before",
     [] {
         // Runs in the child, so the pointer is set there only. The change reads it in the same
         // process.
         g_untouched =
             ::mmap(nullptr, kGrowth, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         return g_untouched != MAP_FAILED;
     },
     [] {
         std::memset(g_untouched, 1, kGrowth);
         return true;
     },
     false},
    {"growing the heap", [] { return true; },
     [] {
         void* heap = ::sbrk(kGrowth);
         if (heap == reinterpret_cast<void*>(-1))
             return false;
         std::memset(heap, 1, kGrowth);
         return true;
     },
     true},
};

TEST(KnownProcessesTest, TheCountersOfEachLookAreFreshWhateverElseChanged) {
    for (const GrowthCase& c : kGrowthCases) {
        SCOPED_TRACE(c.how);
        LinuxSystem system;
        ChangingChild child(c.change, c.setup);
        const MemoryCounters before = CountersOf(system, child.Pid());
        ASSERT_GT(before.WorkingSetSize, 0);
        ASSERT_TRUE(child.Change());
        const MemoryCounters after = CountersOf(system, child.Pid());
        EXPECT_GE(after.WorkingSetSize, before.WorkingSetSize + std::int64_t{kGrowth});
        EXPECT_GE(after.PeakWorkingSetSize, after.WorkingSetSize);
        EXPECT_GT(after.PageFaultCount, before.PageFaultCount);
        if (c.committedGrows) {
            EXPECT_GE(after.PageFileUsage, before.PageFileUsage + std::int64_t{kGrowth});
        }
        // As a collection that never looked at it before sees it.
        LinuxSystem fresh;
        // The child is paused, so its figures stand still between the two readings, and they can
        // be compared exactly.
        const MemoryCounters seenAfresh = CountersOf(fresh, child.Pid());
        EXPECT_EQ(after.PageFileUsage, seenAfresh.PageFileUsage);
        EXPECT_EQ(after.WorkingSetSize, seenAfresh.WorkingSetSize);
    }
}

std::string KeptFilesOfAPidGivenOutAgain() {
    KnownProcesses known;
    const pid_t first = testing::SpawnProgram(kPauseChild);
    KnownProcess* seen = nullptr;
    if (!testing::AwaitSleepingIn(first, kPauseChild) ||
        known.Look(first, KnownProcesses::Age::kNow, seen) != 0 || known.KeptFiles() != 1)
        return "the first child was not looked at through kept files";
    // Copied, because the next look at this PID may put other facts in the entry.
    const std::uint64_t firstStart = seen->startTime;
    if (!testing::AwaitTicksPastStart(first))
        return "the clock did not move on";
    testing::KillAndReap(first);
    testing::GiveNextPid(first);
    // Both children run the same program, so the path cannot tell them apart. The extra argument
    // can, as it shows in the command line.
    const pid_t second = testing::SpawnProgram(kPauseChild, {"second"});
    std::string result;
    if (second != first) {
        result = "skip: the PID was not given out again";
    } else if (!testing::AwaitSleepingIn(second, kPauseChild) ||
               known.Look(second, KnownProcesses::Age::kNow, seen) != 0) {
        result = "the second child was not seen";
    } else if (seen->startTime == firstStart) {
        result = "the entry of the first child was kept";
    } else {
        // Opened relative to the directory of the latest look. If that were still the directory of
        // the first child, this could not give the arguments of the second.
        const linux_backend::UniqueFd cmdline(
            ::openat(known.Directory(), "cmdline", O_RDONLY | O_CLOEXEC));
        char text[256] = {};
        const ssize_t got = cmdline ? ::read(cmdline.Get(), text, sizeof text - 1) : -1;
        // The arguments in cmdline are separated by null bytes. The string is built with the
        // length read, since otherwise it would end after the program's path and "second" would
        // never be found.
        if (got <= 0 ||
            std::string(text, static_cast<std::size_t>(got)).find("second") == std::string::npos)
            result = "the directory is not that of the second child";
    }
    testing::KillAndReap(second);
    return result;
}

TEST(KnownProcessesTest, KeptFilesOfAnEndedProcessNeverShowTheOneThatTookItsPid) {
    testing::ExpectCleanInPidNamespace(KeptFilesOfAPidGivenOutAgain);
}

// Paused children of the test, to be looked at under a low descriptor
// limit.
struct ChildrenUnderALowLimit {
    // Half of this limit, 32, is what a store may use for kept files. The tests choose their
    // numbers of children around it.
    static constexpr rlim_t kSoftLimit = 64;
    explicit ChildrenUnderALowLimit(int count) {
        for (int i = 0; i < count; ++i)
            children.Start(kPauseChild);
    }
    const std::vector<pid_t>& Pids() const { return children.Pids(); }

    testing::ChildGroup children;
    // Set before the constructor's body starts the children. As the last member it is destroyed
    // first, so the limit no longer applies when the children are cleaned up.
    testing::ScopedDescriptorLimit limit{kSoftLimit};
};

TEST(KnownProcessesTest, KeptFilesStayWithinHalfTheDescriptorLimit) {
    const ChildrenUnderALowLimit children(40);
    constexpr rlim_t kSoftLimit = ChildrenUnderALowLimit::kSoftLimit;
    KnownProcesses known;
    for (const pid_t pid : children.Pids()) {
        KnownProcess* process = nullptr;
        // Every look has to succeed, also those for which there is no room to keep a file.
        EXPECT_EQ(known.Look(pid, KnownProcesses::Age::kNow, process), 0) << pid;
    }
    // 64 / 2 = 32 of the 40 children. The other 8 are looked at without a file staying open.
    EXPECT_EQ(known.KeptFiles(), kSoftLimit / 2);
}

// --- the look ahead ---

constexpr unsigned kLookAheadThreads = 3;
// Not the program of the first child, so that a path wrongly carried over is noticed.
const std::string kOtherProgram = "/bin/sleep";

// The path of the first module the process's list holds; "" for none.
std::string FirstModulePath(const KnownProcess& process) {
    // A process whose modules were not read and one with an empty list give the same answer, so
    // the callers need no check of their own.
    if (!process.modules || process.modules->modules.empty())
        return "";
    return std::string(linux_backend::ModuleList::PathOf(process.modules->modules.front()));
}

TEST(LookAheadTest, WhatItLearntServesTheFirstLookWithoutReadingAgain) {
    testing::ChildGroup children;
    const pid_t pids[] = {children.Start(kPauseChild), children.Start(kPauseChild)};
    for (const pid_t pid : pids) {
        ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
        ASSERT_TRUE(testing::AwaitTicksPastStart(pid));
    }
    // Made only after the children have settled, so that what it learns of them is their final
    // image.
    linux_backend::LookAhead ahead(linux_backend::ProcessIdentity, kLookAheadThreads);
    KnownProcesses known;
    ahead.MergeInto(known);
    // At least two, as the look ahead is given no PIDs and finds other processes of the system as
    // well.
    EXPECT_GE(known.KeptFiles(), std::size(pids));
    const std::string exe = std::filesystem::canonical(kPauseChild).string();
    for (const pid_t pid : pids) {
        // Find only returns what the store has. It shows what came from the merge before a look
        // can add to it.
        const KnownProcess* learnt = known.Find(pid);
        ASSERT_NE(learnt, nullptr) << pid;
        ASSERT_NE(learnt->modules, nullptr);
        ASSERT_NE(learnt->exe, nullptr);
        EXPECT_EQ(*learnt->exe, exe);
        EXPECT_EQ(learnt->vmReadProbe, 0);
        EXPECT_EQ(learnt->signalProbe, 0);
        const auto modules = learnt->modules;
        KnownProcess* looked = nullptr;
        ASSERT_EQ(known.Look(pid, KnownProcesses::Age::kNow, looked), 0);
        EXPECT_EQ(looked, learnt);
        EXPECT_EQ(looked->modules, modules); // not read again
        EXPECT_GT(known.Status().vmRss, 0);
        EXPECT_EQ(FirstModulePath(*looked), exe);
    }
    // The two share one path, in the pool of the collection they came to.
    EXPECT_EQ(known.Find(pids[0])->exe, known.Find(pids[1])->exe);
}

TEST(LookAheadTest, AProcessThatRanANewImageSinceIsReadAnew) {
    ChangingChild child([] {
        const char* argv[] = {VELLMARK_PAUSE_CHILD, nullptr};
        ::execv(argv[0], const_cast<char* const*>(argv));
        return false;
    });
    KnownProcesses known;
    // The whole look ahead takes place here, before the child is told to exec, so all it has
    // learnt is of the old image.
    linux_backend::LookAhead(linux_backend::ProcessIdentity, kLookAheadThreads).MergeInto(known);
    const KnownProcess* learnt = known.Find(child.Pid());
    ASSERT_NE(learnt, nullptr);
    ASSERT_NE(learnt->exe, nullptr);
    EXPECT_EQ(*learnt->exe, std::filesystem::canonical("/proc/self/exe").string());
    child.ChangeByExec();
    ASSERT_TRUE(testing::AwaitSleepingIn(child.Pid(), kPauseChild));
    // A system that knows nothing of the old image supplies the expected answer.
    LinuxSystem fresh;
    const Seen expected = Look(fresh, child.Pid());

    KnownProcess* looked = nullptr;
    ASSERT_EQ(known.Look(child.Pid(), KnownProcesses::Age::kNow, looked), 0);
    // The look only drops the outdated list. A new one is read when ReadModules asks for it.
    EXPECT_EQ(looked->modules, nullptr);
    ASSERT_EQ(known.ReadModules(*looked, KnownProcesses::ModuleDetail::kOutline), 0);
    EXPECT_EQ(FirstModulePath(*looked), expected.exe);
    EXPECT_EQ(looked->modules->modules.size(), expected.modules.size());
}

TEST(LookAheadTest, ASystemThatLookedAheadAnswersAsOneThatDidNot) {
    testing::ChildGroup children;
    const pid_t pid = children.Start(kPauseChild);
    ASSERT_TRUE(testing::AwaitSleepingIn(pid, kPauseChild));
    LinuxSystem ahead;
    // Nothing here waits for the look ahead to finish. The answers must be the same whether or not
    // it is ready when the first open comes.
    ahead.StartLookAhead();
    LinuxSystem fresh;
    const Seen expected = Look(fresh, pid);
    ASSERT_FALSE(expected.modules.empty());
    const Seen seen = Look(ahead, pid);
    EXPECT_EQ(seen.exe, expected.exe);
    EXPECT_EQ(seen.modules, expected.modules);
}

std::string LookAheadAtAPidGivenOutAgain() {
    const pid_t first = testing::SpawnProgram(kPauseChild);
    if (!testing::AwaitSleepingIn(first, kPauseChild) || !testing::AwaitTicksPastStart(first))
        return "the first child did not settle";
    KnownProcesses known;
    linux_backend::LookAhead(linux_backend::ProcessIdentity, kLookAheadThreads).MergeInto(known);
    // Noted while the first child is alive. Without facts of it in the store, the rest would pass
    // without having tested anything.
    const bool learnt = known.Find(first) != nullptr;
    testing::KillAndReap(first);
    testing::GiveNextPid(first);
    // The argument keeps the program sleeping for 1000 seconds, far longer than the checks take.
    const pid_t second = testing::SpawnProgram(kOtherProgram, {"1000"});
    std::string result;
    KnownProcess* looked = nullptr;
    if (!learnt) {
        result = "the look ahead did not learn of the first child";
    } else if (second != first) {
        result = "skip: the PID was not given out again";
    } else if (!testing::AwaitSleepingIn(second, kOtherProgram) ||
               known.Look(second, KnownProcesses::Age::kNow, looked) != 0) {
        result = "the second child was not seen";
    } else if (known.ExePath(*looked) == nullptr ||
               *known.ExePath(*looked) != std::filesystem::canonical(kOtherProgram)) {
        result = "the second child was given the first one's executable";
    }
    testing::KillAndReap(second);
    return result;
}

TEST(LookAheadTest, APidGivenOutAgainSinceNeverGetsTheFactsOfTheFirst) {
    testing::ExpectCleanInPidNamespace(LookAheadAtAPidGivenOutAgain);
}

TEST(LookAheadTest, AbsorbedFilesStayWithinWhatTheCollectionMayKeep) {
    const ChildrenUnderALowLimit children(24);
    constexpr rlim_t kSoftLimit = ChildrenUnderALowLimit::kSoftLimit;
    KnownProcesses part;
    // Gives this store half of what one may keep: 64 / 2 / 2 = 16 files, fewer than the 24
    // children.
    part.ShareKeptFiles(2);
    KnownProcesses known;
    KnownProcess* own = nullptr;
    // One the part keeps no files of, as it looks at the others first.
    const pid_t first = children.Pids().back();
    // The last child in the list, so the part's 16 places are gone by the time it gets there. The
    // file kept here is thus not one that the part brings too.
    ASSERT_EQ(known.Look(first, KnownProcesses::Age::kNow, own), 0);
    for (const pid_t pid : children.Pids()) {
        KnownProcess* process = nullptr;
        EXPECT_EQ(part.Look(pid, KnownProcesses::Age::kNow, process), 0) << pid;
    }
    EXPECT_EQ(part.KeptFiles(), kSoftLimit / 2 / 2);
    // The part gives up its latest look before its entries move to the other store.
    part.ForgetLook();
    known.Absorb(std::move(part));
    // For a PID that both stores know, the entry already there wins and keeps its address, so
    // pointers to it stay good.
    EXPECT_EQ(known.Find(first), own); // what it knew stays
    EXPECT_LE(known.KeptFiles(), kSoftLimit / 2);
    // Its own file and the 16 of the part make 17, within the 32 allowed. The entries of all 24
    // children come over, also those without a file.
    EXPECT_EQ(known.KeptFiles(), 1 + kSoftLimit / 2 / 2);
    for (const pid_t pid : children.Pids())
        EXPECT_NE(known.Find(pid), nullptr) << pid;
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
#include "inventory/CProcesses.h"

#include "tests/unit/SimFixture.h"

#include <gmock/gmock.h>
#include <new>
#include <stdexcept>
#include <system_error>

namespace vellmark {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Builds process collections over a simulated system and checks what they list, look up, launch
// and release. Construction already runs a refresh, which enumerates the IDs and makes a record
// for each, so processes, failures and platform must be set up first. Two views have to be told
// apart: Count, Item, ProcessID and Valid follow the last enumeration, while NewEnum hands out the
// stored records, and the two differ after a failed refresh or an Add. The open handles are
// counted to show when records are let go.
class ProcessCollection : public SimTest {
protected:
    // The idle process, a system process that denies everything, and an
    // ordinary program.
    void AddTypicalProcesses() {
        sim.AddIdleProcess();
        // Refused every open, so of the three typical processes only 1200 costs a handle; the
        // handle counts in the tests below rely on that.
        sim.AddProcess(4).Deny(0);
        sim.AddProcess(1200).AddModule("C:\\Apps\\Editor.exe").counters.WorkingSetSize = 65536;
    }

    // A program that Add can launch: the command line gives pid.
    void AddLaunchable(std::string commandLine, std::int32_t pid) {
        sim.AddProcess(pid).AddModule("C:\\Apps\\" + commandLine + ".exe");
        // Moved from only here, after the path above has been built from it.
        sim.SetLaunch(std::move(commandLine), pid);
    }

    static std::vector<std::int32_t> IdsOf(const std::vector<CProcesses::Record>& records) {
        std::vector<std::int32_t> ids;
        for (const auto& record : records)
            ids.push_back(record->ProcessID());
        return ids;
    }
};

TEST_F(ProcessCollection, ConstructionEnumeratesAndBuildsOneRecordPerID) {
    AddTypicalProcesses();
    CProcesses processes;

    ASSERT_TRUE(processes.RunningNT());
    ASSERT_EQ(processes.Count(), 3);
    // Item and ProcessID share their positions, which start at 1; a record stored under another
    // position than its ID would show here.
    for (std::int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(processes.Item(i)->ProcessID(), processes.ProcessID(i));
    EXPECT_THAT(IdsOf(processes.NewEnum()), ElementsAre(0, 4, 1200));
    EXPECT_EQ(processes.Item(1)->ModuleName(), "System Idle Process");
    EXPECT_EQ(processes.Item(3)->ModuleName(), "Editor.exe");
    EXPECT_EQ(processes.Item(3)->WorkingSetSize(), 65536);
    EXPECT_THAT(sim.Trace(), IsEmpty());
}

TEST_F(ProcessCollection, ReadsTheSystemListOncePerRefreshAndOnlyForRefusedProcesses) {
    sim.AddProcess(1200).AddModule("C:\\Apps\\Editor.exe");
    // The one process opens without trouble, so there is no reason to read the system's list.
    CProcesses opened;
    EXPECT_THAT(sim.Calls("QuerySystemProcessList"), IsEmpty());

    sim.AddProcess(4).Deny(0).listedName = "System";
    sim.AddProcess(8).Deny(0).AddModule("C:\\Windows\\smss.exe").counters.WorkingSetSize = 8192;
    sim.ClearCalls();
    CProcesses processes;
    // Two processes were refused, yet they share one read of the list.
    EXPECT_EQ(sim.Calls("QuerySystemProcessList").size(), 1u);
    EXPECT_EQ(processes.Item(0, 4)->ModuleName(), "System");
    EXPECT_EQ(processes.Item(0, 8)->ModuleName(), "smss.exe");
    EXPECT_EQ(processes.Item(0, 8)->WorkingSetSize(), 8192);
    processes.Refresh();
    // The list is not kept between refreshes: one read for the construction and one for this
    // refresh.
    EXPECT_EQ(sim.Calls("QuerySystemProcessList").size(), 2u);
}

TEST_F(ProcessCollection, ItemByPositionOrByID) {
    AddTypicalProcesses();
    CProcesses processes;

    EXPECT_EQ(processes.Item(0), nullptr);
    EXPECT_EQ(processes.Item(-1), nullptr);
    EXPECT_EQ(processes.Item(4), nullptr);
    EXPECT_EQ(processes.Item(0, 1200), processes.Item(3));
    EXPECT_EQ(processes.Item(5, 1200), processes.Item(3)); // the ID wins
    // An ID that is not listed gives nothing; the lookup does not fall back to the position,
    // though 3 would be valid.
    EXPECT_EQ(processes.Item(3, 999), nullptr);
    // 0 answers a wrong position but is also the idle process's ID, so callers have to check the
    // position against Count to tell the two apart.
    EXPECT_EQ(processes.ProcessID(0), 0);
    EXPECT_EQ(processes.ProcessID(4), 0);
    EXPECT_TRUE(processes.Valid(0));
    EXPECT_TRUE(processes.Valid(1200));
    EXPECT_FALSE(processes.Valid(999));
}

TEST_F(ProcessCollection, ALongProcessListIsEnumeratedOnceMoreInABiggerList) {
    std::vector<std::int32_t> ids;
    // 1500 IDs of 4 bytes take 6000 bytes, more than the 4096 first offered, which hold 1024.
    for (std::int32_t id = 100; ids.size() < 1500; id += 4)
        ids.push_back(id);
    sim.SetProcessList(ids);
    CProcesses processes;

    EXPECT_EQ(processes.Count(), 1500);
    EXPECT_EQ(processes.ProcessID(1500), ids.back());
    EXPECT_THAT(sim.Calls("EnumProcesses"),
                ElementsAre("EnumProcesses(4096)", "EnumProcesses(6000)"));

    sim.ClearCalls();
    processes.Refresh();
    // The list stays at its bigger size, so a later refresh manages with one call.
    EXPECT_THAT(sim.Calls("EnumProcesses"), ElementsAre("EnumProcesses(6000)"));
}

TEST_F(ProcessCollection, CountNeverCountsEntriesTheListDoesNotHold) {
    sim.SucceedWhenShort("EnumProcesses");
    std::vector<std::int32_t> ids(1500);
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<std::int32_t>(100 + 4 * i);
    sim.SetProcessList(ids);
    CProcesses processes;

    // The system reports success and 6000 bytes, which would be 1500 IDs, but only 4096 / 4 = 1024
    // were written.
    EXPECT_EQ(processes.Count(), 1024);
}

TEST_F(ProcessCollection, AFailedEnumerationIsReportedAndRetriedOnlyWhenItAsksForMoreRoom) {
    struct Case {
        int failures;
        std::uint32_t bytesNeeded;
        std::size_t calls;
    };
    // 0 and the 4096 bytes already offered bring no second call; 5000 brings exactly one more.
    for (const Case& c : {Case{1, 0, 1}, Case{1, 4096, 1}, Case{2, 5000, 2}}) {
        SCOPED_TRACE(c.bytesNeeded);
        sim::SimulatedSystem system;
        ScopedSystem guard(system);
        system.AddProcess(8);
        system.FailNext("EnumProcesses", 31, c.failures, c.bytesNeeded);
        CProcesses processes;

        EXPECT_EQ(system.Calls("EnumProcesses").size(), c.calls);
        EXPECT_EQ(processes.Count(), 0);
        // One line even where two calls failed: the error is reported after the retry, not for
        // each attempt.
        EXPECT_THAT(system.Trace(), ElementsAre("EnumProcesses: Error (31) not defined. (31)"));
    }
}

TEST_F(ProcessCollection, AFailedRefreshAfterAGoodOneKeepsOnlyTheOldRecordsForTheEnumerator) {
    AddTypicalProcesses();
    CProcesses processes;
    const auto before = processes.NewEnum();
    sim.FailNext("EnumProcesses", kErrorAccessDenied);
    processes.Refresh();

    // The count drops to 0, and with it the lookups by position and by ID, although the old
    // records are still stored.
    EXPECT_EQ(processes.Count(), 0);
    for (const std::int32_t id : {0, 4, 1200}) {
        EXPECT_FALSE(processes.Valid(id));
        EXPECT_EQ(processes.Item(0, id), nullptr);
    }
    EXPECT_EQ(processes.Item(1), nullptr);
    EXPECT_EQ(processes.ProcessID(1), 0);
    // Compares the pointers, so these are the same records and not new ones for the same IDs.
    EXPECT_EQ(processes.NewEnum(), before);
    EXPECT_THAT(sim.Trace(), ElementsAre("EnumProcesses: Access is denied. (5)"));
}

TEST_F(ProcessCollection, WithoutAnyGoodEnumerationThereIsNoCollection) {
    AddLaunchable("notepad", 500);
    sim.FailNext("EnumProcesses", kErrorAccessDenied);
    CProcesses processes;

    // A position is held against the count of 0 and gives nothing, while a lookup by ID has to go
    // to the collection and throws because none was ever made.
    EXPECT_EQ(processes.Item(1), nullptr);
    EXPECT_THROW(processes.Item(0, 500), std::runtime_error);
    EXPECT_THROW(processes.NewEnum(), std::runtime_error);
    // Written out instead of EXPECT_THROW so that the message can be checked too.
    try {
        processes.Add("notepad");
        FAIL() << "Add without a collection must throw";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("collection does not exist"));
    }
    // Add launches the program and opens its record before it finds that there is nowhere to put
    // it; the record must close its handle on the way out.
    EXPECT_EQ(sim.OpenHandleCount(), 0u); // the launched program's record is gone
}

TEST_F(ProcessCollection, RefreshDropsUnheldRecordsBeforeOpeningNewOnes) {
    AddTypicalProcesses();
    sim.AddProcess(1300).AddModule("C:\\Apps\\Viewer.exe");
    CProcesses processes;
    // This copy keeps the record alive when the collection lets go of it in the refresh.
    const auto held = processes.Item(0, 1200);
    sim.ClearCalls();
    processes.Refresh();

    const auto names = sim.CallNames();
    const auto firstOpen = std::find(names.begin(), names.end(), "OpenProcess");
    EXPECT_EQ(std::count(names.begin(), firstOpen, "CloseHandle"), 1); // 1300's, not 1200's
    // No close after the first open means that the old records went as a group before the new ones
    // were built, not one by one as they were replaced.
    EXPECT_EQ(std::count(firstOpen, names.end(), "CloseHandle"), 0);

    // The held record still works but is no longer in the collection.
    EXPECT_TRUE(held->hProcess());
    EXPECT_EQ(held->ModuleName(), "Editor.exe");
    EXPECT_NE(processes.Item(0, 1200), held);
    // The held record of 1200 and the two new ones, for 1200 and 1300.
    EXPECT_EQ(sim.OpenHandleCount(), 3u);
}

// A system whose module enumeration throws for one process, as an
// allocation that fails would.
class ThrowingModules : public sim::SimulatedSystem {
public:
    bool EnumProcessModules(ProcessHandle process, std::span<ModuleHandle> modules,
                            std::uint32_t& bytesNeeded) override {
        // Counts calls from the last reset, so the second enumeration throws and those before and
        // after it go through.
        if (++calls == 2)
            throw std::bad_alloc();
        return SimulatedSystem::EnumProcessModules(process, modules, bytesNeeded);
    }
    int calls = 0;
};

TEST(ProcessCollectionThrow, ARefreshThatThrowsHalfWayCountsOnlyTheRecordsItBuilt) {
    ThrowingModules system;
    for (const std::int32_t pid : {100, 200, 300})
        system.AddProcess(pid).AddModule("C:\\Apps\\App" + std::to_string(pid) + ".exe");
    // Order of declaration matters: the collection below is destroyed first, then this guard, then
    // the system, so the records can still close their handles.
    const ScopedSystem guard(system);
    // Starting at 3, the three calls of the construction count as 4, 5 and 6 and miss the one that
    // throws.
    system.calls = 3; // the construction's refresh goes through
    CProcesses processes;
    ASSERT_EQ(processes.Count(), 3);

    // Now process 100 is call 1 and succeeds, and process 200 is call 2 and throws.
    system.calls = 0;
    EXPECT_THROW(processes.Refresh(), std::bad_alloc);
    EXPECT_EQ(processes.Count(), 0);
    for (std::int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(processes.Item(i), nullptr) << i;
    // The record of 100 was already stored when the exception came, so the enumerator has it,
    // while the count stays 0 and no position leads to it.
    EXPECT_EQ(processes.NewEnum().size(), 1u);
}

TEST_F(ProcessCollection, AnIDListedTwiceGetsOneRecordAndOnePosition) {
    sim.AddProcess(4);
    sim.AddProcess(8);
    sim.AddIdleProcess();
    // The first appearance fixes the position: 4, 8, 4, 0, 0 becomes 4, 8, 0. If repeats kept
    // their places, positions and records would no longer match.
    sim.SetProcessList({4, 8, 4, 0, 0});
    CProcesses processes;

    EXPECT_EQ(processes.Count(), 3);
    EXPECT_EQ(processes.ProcessID(1), 4);
    EXPECT_EQ(processes.ProcessID(2), 8);
    EXPECT_EQ(processes.ProcessID(3), 0);
    EXPECT_EQ(processes.ProcessID(4), 0);
    EXPECT_THAT(IdsOf(processes.NewEnum()), ElementsAre(4, 8, 0));
    for (std::int32_t i = 1; i <= processes.Count(); ++i)
        EXPECT_EQ(processes.Item(i)->ProcessID(), processes.ProcessID(i));
}

TEST_F(ProcessCollection, AddClampsTheWindowStyleAndWritesItBack) {
    AddTypicalProcesses();
    sim.SetLaunch("notepad", 5); // the result does not matter here
    struct Case {
        std::int32_t style;
        std::int32_t launchedWith;
    };
    // Styles 0 to 6 pass unchanged; anything below or above becomes 6, so -1 ends at the upper
    // limit too.
    for (const Case& c :
         {Case{7, 6}, Case{-1, 6}, Case{1000, 6}, Case{0, 0}, Case{3, 3}, Case{6, 6}}) {
        CProcesses processes;
        sim.ClearCalls();
        // A variable, because Add writes the style it really used back into its argument.
        std::int32_t style = c.style;
        processes.Add("notepad", style);
        EXPECT_EQ(style, c.launchedWith) << c.style;
        EXPECT_THAT(sim.Calls("LaunchProgram"),
                    ElementsAre("LaunchProgram(notepad, " + std::to_string(c.launchedWith) + ")"));
    }
    CProcesses processes;
    sim.ClearCalls();
    processes.Add("notepad");
    // Without a style the launch uses 1.
    EXPECT_THAT(sim.Calls("LaunchProgram"), ElementsAre("LaunchProgram(notepad, 1)"));
}

TEST_F(ProcessCollection, AnAddedRecordIsOnlyInTheEnumeratorUntilTheNextRefresh) {
    AddTypicalProcesses();
    CProcesses processes;
    // Comes after the construction, so the collection has not listed 500 when Add launches it.
    AddLaunchable("notepad", 500);
    const auto added = processes.Add("notepad");

    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->ProcessID(), 500);
    EXPECT_EQ(added->ModuleName(), "notepad.exe");
    EXPECT_EQ(processes.Count(), 3);
    // Lookups go by the enumerated IDs, so the caller has only the returned pointer and the
    // enumerator until a refresh lists the process.
    EXPECT_EQ(processes.Item(0, 500), nullptr);
    EXPECT_FALSE(processes.Valid(500));
    EXPECT_EQ(processes.NewEnum().back(), added);

    processes.Refresh();
    EXPECT_EQ(processes.Count(), 4);
    EXPECT_TRUE(processes.Valid(500));
    EXPECT_NE(processes.Item(0, 500), nullptr);
}

TEST_F(ProcessCollection, AddGivesNothingForALowIDOrAProcessThatCannotBeOpened) {
    AddTypicalProcesses();
    // 32 is the highest ID turned away as low; the duplicate key test below shows 33 going on to
    // the collection.
    for (const std::int32_t pid : {0, 4, 32})
        sim.SetLaunch("low" + std::to_string(pid), pid);
    sim.AddProcess(600).Deny(0);
    sim.SetLaunch("denied", 600);
    sim.SetLaunch("vanished", 700); // ended before it could be opened
    CProcesses processes;
    const auto before = processes.NewEnum();

    for (const char* commandLine : {"low0", "low4", "low32"}) {
        sim.ClearCalls();
        EXPECT_EQ(processes.Add(commandLine), nullptr) << commandLine;
        // A low ID is turned away before a record tries to open it.
        EXPECT_THAT(sim.Calls("OpenProcess"), IsEmpty());
    }
    // The process exists and the system's list knows it, but without a handle the record is not
    // handed out or stored.
    EXPECT_EQ(processes.Add("denied"), nullptr);
    EXPECT_EQ(processes.Add("vanished"), nullptr);
    EXPECT_EQ(processes.NewEnum(), before);
    EXPECT_EQ(sim.OpenHandleCount(), 1u); // the listed Editor's only
}

TEST_F(ProcessCollection, AddOfAnIDWhoseKeyIsTakenThrowsAndDropsTheNewRecord) {
    // Keys are the plain decimal text of the ID, a minus sign included.
    for (const std::int32_t pid : {33, -5, 4096, 2147483647}) {
        SCOPED_TRACE(pid);
        sim::SimulatedSystem system;
        ScopedSystem guard(system);
        system.AddProcess(pid).AddModule("C:\\Apps\\old.exe");
        // The launch answers with an ID that the construction has already listed, so its key is
        // taken.
        system.SetLaunch("again", pid); // the system reused the ID
        CProcesses processes;
        try {
            processes.Add("again");
            FAIL() << "a duplicate key must throw";
        } catch (const std::runtime_error& error) {
            // The quotes make the match exact: for -5 the text must hold the minus sign, which
            // also shows that a negative ID is not turned away as low.
            EXPECT_THAT(error.what(), HasSubstr("\"" + std::to_string(pid) + "\""));
        }
        EXPECT_EQ(processes.NewEnum().size(), 1u);
        // The second record had opened a handle of its own, which must be closed when the key is
        // refused.
        EXPECT_EQ(system.OpenHandleCount(), 1u); // only the listed record's
    }
}

TEST_F(ProcessCollection, ALaunchThatFailsReachesTheCaller) {
    AddTypicalProcesses();
    sim.SetLaunchFailure("broken", kErrorAccessDenied);
    CProcesses processes;

    // One launch was set to fail and the other command line was not set up at all; both must come
    // out as a system error with no record opened.
    for (const char* commandLine : {"broken", "unknown"}) {
        sim.ClearCalls();
        EXPECT_THROW(processes.Add(commandLine), std::system_error) << commandLine;
        EXPECT_THAT(sim.Calls("OpenProcess"), IsEmpty());
    }
    EXPECT_EQ(processes.NewEnum().size(), 3u);
}

TEST_F(ProcessCollection, OnASystemThatIsNotNTTheCollectionStaysEmpty) {
    sim.SetPlatformId(1);
    AddTypicalProcesses();
    CProcesses processes;
    processes.Refresh();

    EXPECT_FALSE(processes.RunningNT());
    EXPECT_EQ(processes.Count(), 0);
    // Even the idle process is not valid, since on this platform no enumeration is made.
    EXPECT_FALSE(processes.Valid(0));
    EXPECT_FALSE(processes.Valid(1200));
    EXPECT_EQ(processes.ProcessID(1), 0);
    EXPECT_EQ(processes.Item(1), nullptr);
    EXPECT_THAT(sim.Calls("EnumProcesses"), IsEmpty());
}

TEST_F(ProcessCollection, ReleasingTheCollectionClosesEveryHandle) {
    AddTypicalProcesses();
    {
        CProcesses processes;
        AddLaunchable("notepad", 500);
        processes.Add("notepad");
        processes.Refresh();
        // Editor and notepad. The record that Add made was dropped by the refresh, which opened
        // 500 again for the listed one, so it does not count twice.
        EXPECT_EQ(sim.OpenHandleCount(), 2u);
    }
    EXPECT_EQ(sim.OpenHandleCount(), 0u);
    EXPECT_EQ(sim.StrayCloseCount(), 0);
}

} // namespace
} // namespace vellmark

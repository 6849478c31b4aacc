// SPDX-License-Identifier: MIT
// Ending through the process record and the collection, and the priority
// class helper.
#include "inventory/CProcess.h"
#include "inventory/CProcesses.h"
#include "tests/unit/EndingFixture.h"

#include <algorithm>
#include <ostream>

namespace vellmark {
namespace {

using sim::CloseResponse;
using test::Answer;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

class Terminating : public EndingTest {
protected:
    // The record tries to open its process inside SetProcessID, so a test must add the process
    // first unless it wants a record without a handle.
    std::shared_ptr<CProcess> RecordOf(std::int32_t pid) {
        auto record = std::make_shared<CProcess>();
        record->SetProcessID(pid);
        return record;
    }
};

TEST_F(Terminating, AnOrdinaryProcessGetsTheWholeSequenceWithTheDefaultDelay) {
    // The application exits 4000 ms after the request, within the default delay of 5000. The clock
    // then stands at 4000, which shows that the wait ended with the process and did not run its
    // full time.
    AddApp(CloseResponse::Exit(4000));
    EXPECT_TRUE(RecordOf(kApp)->Terminate());
    EXPECT_THAT(sim.Calls("WaitForSingleObject"), ElementsAre(EndsWith(", 5000)")));
    EXPECT_EQ(sim.Now(), 4000u);
    EXPECT_THAT(ui.Dialogs(), IsEmpty());
}

TEST_F(Terminating, ARecordThatCouldNotOpenItsProcessEndsNothing) {
    // The process was gone when the record was made; its ID now names
    // another process, with a window of its own.
    const auto record = RecordOf(kApp);
    // The rest of the test means something only if the record holds no handle, hence ASSERT and
    // not EXPECT.
    ASSERT_FALSE(record->hProcess());
    AddApp(CloseResponse::Exit(0));
    // Drops the calls made during setup, so that the empty list below speaks of Terminate alone.
    sim.ClearCalls();

    EXPECT_FALSE(record->Terminate(0));
    EXPECT_THAT(sim.Calls(), IsEmpty());
    EXPECT_TRUE(Running(kApp));
}

TEST_F(Terminating, PassesOnTheAnswerOfTheDialog) {
    AddApp(CloseResponse::Ignore());
    ui.scripts = {{Answer::Cancel, 1}};
    EXPECT_FALSE(RecordOf(kApp)->Terminate(100));
    ASSERT_EQ(ui.Dialogs().size(), 1u);
    EXPECT_EQ(ui.Dialogs()[0]->taskName, ""); // plain caption
    EXPECT_EQ(ui.Dialogs()[0]->icon, IconHandle{});
    EXPECT_TRUE(Running(kApp));
}

TEST_F(Terminating, EndTellsTheErrorOfARefusedEndNow) {
    AddApp(CloseResponse::Ignore());
    const auto record = RecordOf(kApp);
    sim.FailNext("TerminateProcess", kErrorAccessDenied);
    // Dialogs take scripts in the order they are created, so there is one ready for each of the
    // two End calls.
    ui.scripts = {{Answer::EndNow, 1}, {Answer::EndNow, 1}};
    const EndingOutcome refused = record->End(100);
    EXPECT_FALSE(refused.ended);
    EXPECT_EQ(refused.error, kErrorAccessDenied);
    EXPECT_TRUE(Running(kApp));

    // The injected failure is used up, so the same record can end its process now, and the earlier
    // error does not linger in the new outcome.
    const EndingOutcome ended = record->End(100);
    EXPECT_TRUE(ended.ended);
    EXPECT_EQ(ended.error, 0u);
    EXPECT_FALSE(Running(kApp));
}

// A process that grants not even the limited query right is still ended
// where it grants the right to wait: the record keeps a handle with that
// right alone, its window is asked, the dialog comes, and a refused End
// Now is told. One that grants nothing is told the system's refusal.
TEST_F(Terminating, AProcessThatGrantsFewRightsIsAskedOrTold) {
    struct Case {
        const char* name;
        bool grantsWaiting;
        sim::CloseResponse onClose;
        bool ended;
        std::size_t dialogs;
        std::uint32_t error;
    };
    const Case cases[] = {
        {"waiting only, closes on request", true, CloseResponse::Exit(0), true, 0, 0},
        {"waiting only, ignores the request", true, CloseResponse::Ignore(), false, 1,
         kErrorAccessDenied},
        {"nothing", false, CloseResponse::Exit(0), false, 0, kErrorAccessDenied},
    };
    std::int32_t pid = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own process (3010, 3020, 3030), since one that refuses to end is
        // still running when the next case starts.
        pid += 10;
        AddApp(c.onClose, pid);
        if (c.grantsWaiting) {
            // The right to wait is the one left out of this list, so it stays granted.
            for (const std::uint32_t right :
                 {kProcessQueryLimitedInformation, kProcessQueryInformation, kProcessVmRead,
                  kProcessTerminate, kProcessSetInformation})
                sim.Process(pid).Deny(right);
        } else {
            sim.Process(pid).Deny(0);
        }
        // The user interface keeps the dialogs of all cases, so each case compares the growth and
        // not the total.
        const auto dialogsBefore = ui.Dialogs().size();
        // Scripts are picked by the total number of dialogs created, not per case. This single
        // entry is enough because only the second case opens a dialog; a further case that opens
        // one would need a second entry.
        ui.scripts = {{Answer::EndNow, 1}};
        const EndingOutcome outcome = RecordOf(pid)->End(100);
        EXPECT_EQ(outcome.ended, c.ended);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(ui.Dialogs().size() - dialogsBefore, c.dialogs);
        EXPECT_EQ(Running(pid), !c.ended);
    }
}

TEST_F(Terminating, EndNowOnAWindowsTaskHostEndsTheWholeMachine) {
    sim.AddProcess(900)
        .AddModule("C:\\WINNT\\system32\\ntvdm.exe")
        .HostTask({.threadID = 901, .hTask16 = 0x11})
        .HostTask({.threadID = 902, .hTask16 = 0x22});
    // Only the first task has a window. Ending the machine must still take the second task, 902,
    // with it.
    sim.AddWindow({.pid = 900, .threadID = 901});
    ui.scripts = {{Answer::EndNow, 1}};
    const auto record = RecordOf(900);
    ASSERT_EQ(record->VDM(), MTermProc::kWowVdm);

    EXPECT_TRUE(record->Terminate(1000));
    EXPECT_FALSE(Running(900));
    EXPECT_THAT(sim.Process(900).tasks, IsEmpty());
}

TEST_F(Terminating, ADosMachineIsOnlyAskedToCloseItsWindows) {
    sim.AddProcess(950).AddModule("C:\\WINNT\\system32\\NTVDM.EXE");
    const WindowHandle console = sim.AddWindow({.pid = 950, .threadID = 951});
    const auto record = RecordOf(950);
    sim.ClearCalls();

    // False although the window was asked: without a wait, nothing shows that the machine has
    // ended. The clock still at 0 below confirms that no time was spent.
    EXPECT_FALSE(record->Terminate());
    EXPECT_EQ(sim.Window(console).closeRequests, 1);
    EXPECT_THAT(sim.Calls("WaitForSingleObject"), IsEmpty());
    EXPECT_THAT(sim.Calls("TerminateProcess"), IsEmpty());
    EXPECT_THAT(ui.Dialogs(), IsEmpty());
    EXPECT_EQ(sim.Now(), 0u);
}

// A nonzero ID wins over the position, and positions count from 1. Index 3 with ID 100 ends
// process 100, not 300, while index 3 with ID 0 ends process 300. An ID that is not listed does
// not fall back to the position.
struct RemoveCase {
    const char* name;
    std::int32_t index;
    std::int32_t id;
    std::int32_t ended; // 0: nothing happens
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// message instead of its raw bytes.
void PrintTo(const RemoveCase& row, std::ostream* out) {
    *out << row.name;
}

class Removing : public EndingTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(Removing, EndsTheProcessAtThePositionOrWithTheIdThenRefreshes) {
    const RemoveCase& row = GetParam();
    for (const std::int32_t pid : {100, 200, 300})
        AddApp(CloseResponse::Exit(), pid);
    CProcesses processes;
    // Kept to compare after the refresh. Even where process 100 survives, as in the row ById, the
    // first item must be a new one.
    const auto before = processes.Item(1);
    sim.ClearCalls();

    processes.Remove(row.index, row.id);

    if (row.ended == 0) {
        // No call at all means that the list was not refreshed either.
        EXPECT_THAT(sim.Calls(), IsEmpty());
        EXPECT_EQ(processes.Count(), 3);
        return;
    }
    EXPECT_FALSE(Running(row.ended));
    EXPECT_THAT(sim.Calls("WaitForSingleObject"), ElementsAre(EndsWith(", 5000)")));
    const auto names = sim.CallNames();
    // Searching from the wait onwards accepts only an enumeration that follows it. Had there been
    // no wait, the search would start at the end and the check would fail.
    const auto waited = std::find(names.begin(), names.end(), "WaitForSingleObject");
    EXPECT_NE(std::find(waited, names.end(), "EnumProcesses"), names.end()); // then refreshed
    EXPECT_EQ(processes.Count(), 2);
    EXPECT_FALSE(processes.Valid(row.ended));
    EXPECT_NE(processes.Item(1), before);
}

// The last argument turns the row names into test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, Removing,
                         ::testing::Values(RemoveCase{"ById", 0, 200, 200},
                                           RemoveCase{"ByIdWhateverThePosition", 3, 100, 100},
                                           RemoveCase{"ByPosition", 3, 0, 300},
                                           RemoveCase{"Defaults", 0, 0, 0},
                                           RemoveCase{"PositionAboveCount", 4, 0, 0},
                                           RemoveCase{"NegativePosition", -1, 0, 0},
                                           RemoveCase{"UnlistedId", 3, 999, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The result is the class in force after the call, or 0 if it could not even be read. With only
// setting denied, the request for high priority yields the normal class, unchanged.
struct PriorityCase {
    const char* name;
    std::uint32_t denied; // 0: full access
    bool byWindow;        // process ID 0 and the process's window
    std::int32_t result;
    std::uint32_t classAfter;
};

void PrintTo(const PriorityCase& row, std::ostream* out) {
    *out << row.name;
}

class Priority : public EndingTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(Priority, IsSetWhereAllowedAndReadWherePossible) {
    const PriorityCase& row = GetParam();
    const WindowHandle window = AddApp(CloseResponse::Ignore());
    if (row.denied != 0)
        sim.Process(kApp).Deny(row.denied);

    // Each row names the process in one way only, by its ID or by its window; the other argument
    // is left empty.
    EXPECT_EQ(MTermProc::ProcessPriority(row.byWindow ? 0 : kApp,
                                         row.byWindow ? window : WindowHandle{},
                                         kHighPriorityClass),
              row.result);
    EXPECT_EQ(sim.Process(kApp).priorityClass, row.classAfter);
    // Holds for every row, so the helper must close its handle also where setting the class was
    // refused.
    EXPECT_EQ(sim.OpenHandleCount(), 0u);
    EXPECT_THAT(sim.Trace(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Priority,
    ::testing::Values(PriorityCase{"FullAccess", 0, false, kHighPriorityClass, kHighPriorityClass},
                      PriorityCase{"ByWindow", 0, true, kHighPriorityClass, kHighPriorityClass},
                      PriorityCase{"QueryOnly", kProcessSetInformation, false, kNormalPriorityClass,
                                   kNormalPriorityClass},
                      PriorityCase{"NoAccess", kProcessQueryInformation, false, 0,
                                   kNormalPriorityClass}),
    [](const auto& info) { return std::string(info.param.name); });

// No window with this handle was added, so the lookup finds no owner and the helper must stop
// before it tries to set a class.
TEST_F(EndingTest, PriorityOfAWindowThatNoProcessOwnsIsZero) {
    EXPECT_EQ(MTermProc::ProcessPriority(0, WindowHandle{0x999}, kHighPriorityClass), 0);
    EXPECT_THAT(sim.Calls("SetPriorityClass"), IsEmpty());
}

} // namespace
} // namespace vellmark

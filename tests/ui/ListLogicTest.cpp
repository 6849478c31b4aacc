// SPDX-License-Identifier: MIT
// The process list's logic on the simulated system and a list in memory:
// keys, reading back kilobytes, the refresh's passes and its delta rule.
#include "FakeReportList.h"
#include "tests/sim/SimulatedSystem.h"
#include "ui/ParseKilobytes.h"
#include "ui/RefreshList.h"
#include "ui/RowKey.h"

#include <gtest/gtest.h>

namespace vellmark {
namespace {

using testing::FakeReportList;

// The digits are the ID's 32-bit pattern without padding: 1234 is 0x4D2, so "h4D2", and -1 gives
// eight Fs. Each case is checked in both directions, because a refresh has to get from a key back
// to the very same ID.
TEST(RowKey, IsHAndUpperCaseHexOfTheId) {
    // The smallest ID is written as -2147483647 - 1 because 2147483648 does not fit an int, so
    // negating that literal would not give an int constant.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "h0"},         {1234, "h4D2"},
        {255, "hFF"},      {0x7FFFFFFF, "h7FFFFFFF"},
        {-1, "hFFFFFFFF"}, {-2147483647 - 1, "h80000000"},
    };
    for (const auto& [id, key] : cases) {
        EXPECT_EQ(RowKey(id), key) << id;
        EXPECT_EQ(ProcessIDOfRowKey(key), id) << key;
    }
}

// Each text is a near miss of a real key: no digits, a leading zero, lower-case digits, another
// prefix, nine digits or a trailing space. Refusing them all keeps one spelling per ID, so two
// different keys cannot name the same process.
TEST(RowKey, OnlyItsOwnKeysNameAProcessID) {
    for (const char* other : {"", "h", "h04D2", "h4d2", "H4D2", "h100000000", "h4D2 ", "x4D2"})
        EXPECT_EQ(ProcessIDOfRowKey(other), std::nullopt) << other;
}

struct KilobytesCase {
    const char* text;
    // A string rather than a character, since a locale's separator may take several bytes in
    // UTF-8, as the narrow no-break space does.
    std::string grouping;
    std::int64_t expected;
};

// Text that cannot be read gives 0 instead of an error. That covers an unclosed or empty
// parenthesis, a leading separator and a number too large for 64 bits. Parentheses mean a negative
// number, and 2,147,483,648 shows that the result is not held to 32 bits.
TEST(ParseKilobytes, ReadsBackWhatTheUsageCellShows) {
    // The literal with the narrow no-break space is split after \xAF because a hex escape takes
    // every hex digit that follows, and would otherwise swallow the 234.
    const KilobytesCase cases[] = {
        {"1,234 K", ",", 1234},
        {"  1,234 K  ", ",", 1234},
        {"(12) K", ",", -12},
        {"(1,000) K", ",", -1000},
        {"0 K", ",", 0},
        {"", ",", 0},
        {"     ", ",", 0},
        {"1234", ",", 1234},
        {"-7 K", ",", -7},
        {"1.234 K", ".", 1234},
        {"1.234 K", ",", 0}, // another locale's separator is garbage
        {"1\xE2\x80\xAF"
         "234 K",
         "\xE2\x80\xAF", 1234}, // narrow no-break space
        {"1 234 K", " ", 1234}, // a space that groups digits is kept
        {"12 345 678 K", " ", 12345678},
        {"1 234 K", ",", 1}, // otherwise the number ends at the space
        {"K", ",", 0},
        {"abc K", ",", 0},
        {",5 K", ",", 0},
        {"(12 K", ",", 0},
        {"()", ",", 0},
        {"99999999999999999999999 K", ",", 0},
        {"2,147,483,648 K", ",", 2147483648},
    };
    for (const auto& c : cases) {
        // Each case gets its own system, as the separator is read from the installed system's
        // number format and not passed to the parser.
        sim::SimulatedSystem system;
        system.SetNumberFormat({c.grouping, "."});
        ScopedSystem installed(system);
        EXPECT_EQ(ParseKilobytes(c.text), c.expected) << '"' << c.text << '"';
    }
}

// The whole text must be digits and the value must fit the ID type. Unlike the kilobyte parser,
// this one reports failure as nullopt, because 0 is a real ID, that of the idle process.
TEST(ParseProcessID, TakesOnlyDecimalIds) {
    EXPECT_EQ(ParseProcessID("1234"), 1234);
    EXPECT_EQ(ParseProcessID("0"), 0);
    for (const char* bad : {"", "12a", " 12", "99999999999", "1,234"})
        EXPECT_EQ(ParseProcessID(bad), std::nullopt) << bad;
}

// Members are built in the order declared: the simulated system is installed before the process
// collection is made, and stays installed until the collection is gone. The constructor's body
// runs after that, so the idle process is added to a collection that already exists and shows up
// only through a refresh.
class RefreshListTest : public ::testing::Test {
protected:
    RefreshListTest() {
        system.SetNumberFormat({",", "."});
        system.AddIdleProcess();
    }
    // The working set is in bytes, while the cells show kilobytes. The process is returned so that
    // a test can go on to deny access to it.
    sim::SimProcess& AddProcess(std::int32_t pid, const char* path, std::int64_t workingSet) {
        sim::SimProcess& process = system.AddProcess(pid).AddModule(path);
        process.counters.WorkingSetSize = workingSet;
        return process;
    }
    // Every value passed to the button callback is recorded, so a test can tell "not called" from
    // "called with false".
    void Refresh() {
        RefreshList(processes, rows, identities,
                    [this](bool enabled) { endButtonCalls.push_back(enabled); });
    }
    void SetWorkingSet(std::int32_t pid, std::int64_t bytes) {
        system.Process(pid).counters.WorkingSetSize = bytes;
    }

    sim::SimulatedSystem system;
    ScopedSystem installed{system};
    CProcesses processes;
    FakeReportList list;
    ProcessList rows{list};
    RowIdentities identities;
    std::vector<bool> endButtonCalls;
};

// 1126400 bytes / 1024 = 1100, shown with the grouping separator as "1,100 K". The count is 2
// because the fixture's idle process has a row as well.
TEST_F(RefreshListTest, RowsCarryKeyNamePidAndUsage) {
    AddProcess(1234, "C:\\apps\\editor.exe", 1126400);
    Refresh();
    ASSERT_EQ(list.Count(), 2);
    auto* idle = list.FakeByKey("h0");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->Cell(1), "System Idle Process");
    auto* editor = list.FakeByKey("h4D2");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Cell(1), "editor.exe");
    EXPECT_EQ(editor->Cell(2), "1234");
    EXPECT_EQ(editor->Tag(), "1234");
    EXPECT_EQ(editor->Cell(3), "1,100 K");
    EXPECT_EQ(editor->Cell(4), "");
}

// The worked examples: usage and delta shown before, working set now,
// cells after.
TEST_F(RefreshListTest, DeltaFollowsTheWorkedExamples) {
    struct Case {
        const char* usageBefore;
        const char* deltaBefore;
        std::int64_t workingSet;
        const char* usageAfter;
        const char* deltaAfter;
    };
    // The old usage is read back from its cell. From 1,000 K (1024000 bytes) to 1126400 the change
    // is 102400 bytes, or 100 K. Down to 1023000 it is -1000 bytes, which is less than one
    // kilobyte but keeps its sign as "(0) K". Where the old usage reads as 0 and the new one does
    // not, the delta cell keeps the text it had.
    const Case cases[] = {
        {"1,100 K", "", 1126400, "1,100 K", "0 K"},
        {"1,000 K", "0 K", 1126400, "1,100 K", "100 K"},
        {"1,000 K", "100 K", 921600, "900 K", "(100) K"},
        {"1,000 K", "0 K", 1023000, "999 K", "(0) K"},
        {"0 K", "0 K", 4096, "4 K", "0 K"},
        {"", "", 1126400, "1,100 K", ""},
        {"2,097,152 K", "0 K", 3221225472, "3,145,728 K", "1,048,576 K"},
    };
    AddProcess(50, "C:\\a.exe", 0);
    Refresh();
    for (const auto& c : cases) {
        auto* row = list.FakeByKey("h32");
        ASSERT_NE(row, nullptr);
        // Overwriting the cells stands in for an earlier refresh, so each case starts from its own
        // state although all share one row.
        row->SetCell(3, c.usageBefore);
        row->SetCell(4, c.deltaBefore);
        SetWorkingSet(50, c.workingSet);
        Refresh();
        EXPECT_EQ(row->Cell(3), c.usageAfter) << c.usageBefore << " -> " << c.workingSet;
        EXPECT_EQ(row->Cell(4), c.deltaAfter) << c.usageBefore << " -> " << c.workingSet;
    }
}

TEST_F(RefreshListTest, FirstFillLeavesDeltasEmptyAndTheNextShowsNoChange) {
    AddProcess(10, "C:\\a.exe", 8192);
    AddProcess(11, "C:\\b.exe", 16384);
    Refresh();
    for (int i = 1; i <= list.Count(); ++i)
        EXPECT_EQ(list.Fake(i)->Cell(4), "");
    Refresh();
    for (int i = 1; i <= list.Count(); ++i)
        EXPECT_EQ(list.Fake(i)->Cell(4), "0 K");
}

// Names and empty deltas do not add to the count: three rows with two cells each make the first 6
// writes.
TEST_F(RefreshListTest, CellsAreWrittenOnlyWhenTheirTextChanges) {
    AddProcess(10, "C:\\a.exe", 8192);
    AddProcess(11, "C:\\b.exe", 16384);
    Refresh();
    // PID and usage of two rows, the idle process's too.
    EXPECT_EQ(list.writes, 6);
    Refresh(); // each delta becomes "0 K"
    EXPECT_EQ(list.writes, 9);
    Refresh(); // nothing changed
    EXPECT_EQ(list.writes, 9);
    // 20480 bytes are 20 K against the 16 K shown, so the usage cell changes and the delta goes
    // from "0 K" to "4 K". The other two rows stay untouched.
    SetWorkingSet(11, 20480);
    Refresh(); // usage and delta of one row
    EXPECT_EQ(list.writes, 11);
    EXPECT_EQ(list.FakeByKey("hB")->Cell(4), "4 K");
}

TEST_F(RefreshListTest, RefusedProcessGetsItsNameAndUsageFromTheSystemList) {
    AddProcess(77, "C:\\secret.exe", 4096).Deny(0);
    Refresh();
    auto* row = list.FakeByKey("h4D");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Cell(1), "secret.exe");
    EXPECT_EQ(row->Cell(3), "4 K");
}

TEST_F(RefreshListTest, ProcessRefusedEveryWayGetsARowWithEmptyNameAndZeroUsage) {
    AddProcess(77, "C:\\secret.exe", 4096).Deny(0);
    system.FailNext("QuerySystemProcessList", 5, -1);
    Refresh();
    auto* row = list.FakeByKey("h4D");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Cell(1), "");
    EXPECT_EQ(row->Cell(3), "0 K");
    EXPECT_EQ(row->Cell(4), "");
    // Usage that was 0 K and still is counts as no change and gives "0 K", unlike a rise from
    // zero, which leaves the delta as it was.
    Refresh();
    EXPECT_EQ(row->Cell(4), "0 K");
}

TEST_F(RefreshListTest, GoneProcessLosesItsRowAndASelectedOneTheSelection) {
    AddProcess(10, "C:\\a.exe", 8192);
    AddProcess(11, "C:\\b.exe", 8192);
    AddProcess(12, "C:\\c.exe", 8192);
    Refresh();
    list.FakeByKey("hB")->selected = true;
    system.RemoveProcess(10);
    Refresh();
    EXPECT_EQ(list.FakeByKey("hA"), nullptr);
    ASSERT_NE(list.FakeByKey("hB"), nullptr);
    EXPECT_TRUE(list.FakeByKey("hB")->selected) << "a row whose process is there stays selected";
    // Removing the unselected row of process 10 must not reach the button; the callback comes only
    // when the selected row goes.
    EXPECT_TRUE(endButtonCalls.empty());

    system.RemoveProcess(11);
    Refresh();
    EXPECT_EQ(list.FakeByKey("hB"), nullptr);
    EXPECT_EQ(list.SelectedRow(), nullptr);
    EXPECT_EQ(endButtonCalls, std::vector<bool>{false});
    EXPECT_EQ(list.Count(), 2);
}

// A row belongs to one process: when the ID goes to another process
// between two refreshes, the old row goes (with its selection) and a new
// one is made for the newcomer.
TEST_F(RefreshListTest, ReusedIdGetsANewRowForTheNewProcess) {
    AddProcess(10, "C:\\old.exe", 8192);
    Refresh();
    list.FakeByKey("hA")->selected = true;
    // The newcomer gets the same key, "hA", so the key alone cannot tell the two processes apart;
    // the identities kept beside the rows have to.
    system.RemoveProcess(10);
    AddProcess(10, "C:\\new.exe", 16384);
    Refresh();
    auto* row = list.FakeByKey("hA");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Cell(1), "new.exe");
    EXPECT_EQ(row->Cell(2), "10");
    EXPECT_EQ(row->Cell(3), "16 K");
    EXPECT_EQ(row->Cell(4), "") << "a new row has no delta yet";
    EXPECT_FALSE(row->selected);
    EXPECT_EQ(endButtonCalls, std::vector<bool>{false});
    EXPECT_EQ(list.Count(), 2);
    // The old process's identity is replaced and not kept beside the new one, leaving the idle
    // process and the newcomer.
    EXPECT_EQ(identities.Count(), 2u);
}

// The same process running another program keeps its row, its selection
// and its delta; only the name follows.
TEST_F(RefreshListTest, AProcessThatRunsAnotherProgramKeepsItsRowUnderTheNewName) {
    AddProcess(10, "C:\\shell.exe", 8192);
    Refresh();
    testing::FakeRow* row = list.FakeByKey("hA");
    row->selected = true;
    // The module is changed in place. Removing and adding the process again would make it a
    // different process, and its row would be replaced.
    sim::SimModule& executable = system.Process(10).modules.front();
    executable.path = "C:\\tools\\worker.exe";
    executable.baseName = "worker.exe";
    const int writesBefore = list.writes;
    Refresh();
    ASSERT_EQ(list.FakeByKey("hA"), row);
    EXPECT_EQ(row->Cell(1), "worker.exe");
    EXPECT_EQ(row->Cell(4), "0 K");
    EXPECT_TRUE(row->selected);
    EXPECT_TRUE(endButtonCalls.empty());
    EXPECT_EQ(list.writes, writesBefore + 3) << "the name, and the deltas of both rows";
}

// A process that ended between the enumeration and its opening gets no
// row, and loses the one it had; the idle process and a process that
// refuses to be opened keep theirs.
TEST_F(RefreshListTest, AProcessGoneBeforeItsOpeningGetsNoRow) {
    AddProcess(10, "C:\\a.exe", 8192);
    AddProcess(77, "C:\\secret.exe", 4096).Deny(0);
    Refresh();
    ASSERT_NE(list.FakeByKey("hA"), nullptr);
    list.FakeByKey("hA")->selected = true;

    // ID 4242 (0x1092) is enumerated without ever having existed, which covers a process that had
    // no row before. Process 77 is also impossible to open, but it is refused and not gone, so its
    // row stays.
    system.SetProcessList({0, 10, 77, 4242});
    system.RemoveProcess(10); // still enumerated, no longer there to open
    Refresh();
    EXPECT_EQ(list.FakeByKey("hA"), nullptr);
    EXPECT_EQ(list.FakeByKey("h1092"), nullptr);
    EXPECT_NE(list.FakeByKey("h0"), nullptr);
    EXPECT_NE(list.FakeByKey("h4D"), nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(identities.Count(), 2u);
    EXPECT_EQ(endButtonCalls, std::vector<bool>{false});
}

// Each control character becomes one U+FFFD, while the two-byte é passes through whole.
TEST_F(RefreshListTest, NamesShowEveryControlCharacterVisibly) {
    AddProcess(10, "C:\\two\nlines\x1b[2J.exe", 8192);
    AddProcess(11, "C:\\caf\xC3\xA9\t.exe", 8192);
    Refresh();
    EXPECT_EQ(list.FakeByKey("hA")->Cell(1), "two\uFFFDlines\uFFFD[2J.exe");
    EXPECT_EQ(list.FakeByKey("hB")->Cell(1), "caf\u00E9\uFFFD.exe");
    Refresh();
    EXPECT_EQ(list.FakeByKey("hA")->Cell(1), "two\uFFFDlines\uFFFD[2J.exe") << "unchanged";
}

TEST_F(RefreshListTest, RowWithAGarbledPidCellIsRemovedAndMadeAgain) {
    AddProcess(10, "C:\\a.exe", 8192);
    Refresh();
    list.FakeByKey("hA")->SetCell(2, "garbage");
    Refresh();
    auto* row = list.FakeByKey("hA");
    ASSERT_NE(row, nullptr) << "the record gets a fresh row";
    EXPECT_EQ(row->Cell(2), "10");
}

TEST_F(RefreshListTest, FailedEnumerationEmptiesTheList) {
    AddProcess(10, "C:\\a.exe", 8192);
    Refresh();
    ASSERT_EQ(list.Count(), 2);
    system.SetPlatformId(1);
    // The collection is made after the platform ID changes and so holds no processes. The refresh
    // takes that as every process being gone and removes the idle row too.
    CProcesses notNT;
    RefreshList(notNT, rows, identities, [](bool) {});
    EXPECT_EQ(list.Count(), 0);
}

// The first argument is the usage now in bytes, the second the usage shown before in kilobytes. 5
// << 30 bytes are 5,242,880 K, less 1 K gives 5,242,879 K.
TEST(MemoryDelta, IsSixtyFourBitAndRefusesWhatItCannotCompare) {
    sim::SimulatedSystem system;
    system.SetNumberFormat({",", "."});
    ScopedSystem installed(system);
    EXPECT_EQ(MemoryDelta(5LL << 30, 1), "5,242,879 K");
    EXPECT_EQ(MemoryDelta(0, 4), "(4) K");
    EXPECT_EQ(MemoryDelta(4096, 0), std::nullopt);
    // Here the old usage overflows 64 bits once turned into bytes. In the next case that product
    // still fits, and it is the subtraction that overflows.
    EXPECT_EQ(MemoryDelta(0, INT64_MAX / 512), std::nullopt);
    EXPECT_EQ(MemoryDelta(INT64_MIN, INT64_MAX / 1024), std::nullopt);
}

} // namespace
} // namespace vellmark

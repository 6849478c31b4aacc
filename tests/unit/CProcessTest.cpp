// SPDX-License-Identifier: MIT
#include "inventory/CProcess.h"

#include "platform/ApiError.h"
#include "tests/unit/SimFixture.h"

#include <cctype>
#include <gmock/gmock.h>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vellmark {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs process records against a simulated system that logs its calls, hands out handles and fails
// on request. A test sets up the processes and their denied accesses or queued failures, aims a
// record with SetProcessID, and compares what the record says with the call log and the error
// trace. Failures must be queued before the call they are meant for, and ClearCalls goes right
// before the step whose calls are counted, because the log keeps growing otherwise. The later
// tests change the simulated process behind the record and call Refresh, to show which values are
// read again and which are kept.
constexpr std::int32_t kApp = 1200;

// AddApp hands back a reference to the simulated process, so a test can deny rights, change
// counters or unload modules after the record has already been aimed.
class ProcessRecord : public SimTest {
protected:
    // An ordinary process with three modules and counters of its own.
    sim::SimProcess& AddApp(std::int32_t pid = kApp) {
        auto& process = sim.AddProcess(pid)
                            .AddModule("C:\\Apps\\Editor.exe")
                            .AddModule("C:\\Windows\\ntdll.dll")
                            .AddModule("C:\\Windows\\kernel32.dll");
        // Held in a signed 32-bit field this would read back as -1,294,967,296, so the tests that
        // expect 3,000,000,000 also prove that the counters keep their full width.
        process.counters.WorkingSetSize = 3'000'000'000; // above 2 GB
        process.counters.PageFaultCount = 77;
        process.counters.PeakPageFileUsage = 123'456;
        return process;
    }
};

TEST_F(ProcessRecord, NewRecordIsBlankAndCallsOnlyTheVersionQuery) {
    CProcess record;
    // Blank is -1 and not 0, because 0 is the ID of the idle process and a real target.
    EXPECT_EQ(record.ProcessID(), -1);
    EXPECT_FALSE(record.hProcess());
    EXPECT_EQ(record.ModuleCount(), 0);
    EXPECT_EQ(record.WorkingSetSize(), 0);
    EXPECT_EQ(record.PeakPageFileUsage(), 0);
    EXPECT_EQ(record.ModuleName(), "");
    EXPECT_EQ(record.DisplayName(), "");
    EXPECT_THAT(sim.CallNames(), ElementsAre("PlatformId"));
}

TEST_F(ProcessRecord, AimedAtAProcessReadsModulesAndCounters) {
    AddApp();
    CProcess record;
    // Construction has already logged its platform query; clearing here leaves only the calls that
    // aiming makes.
    sim.ClearCalls();
    record.SetProcessID(kApp);
    // The order carries meaning: the full access is granted, so no narrower one is tried; the
    // creation time is read on the new handle 0x100; the module list offers 8192 bytes, 1024
    // entries of 8 bytes; the counters come last, since they are read only after the modules were
    // enumerated.
    EXPECT_THAT(sim.Calls(),
                ElementsAre("OpenProcess(0x1f0fff, false, 1200)", "GetProcessCreationTime(0x100)",
                            "EnumProcessModules(0x100, 8192)", "GetProcessMemoryInfo(0x100)"));

    EXPECT_TRUE(record.hProcess());
    EXPECT_EQ(record.ModuleCount(), 3);
    EXPECT_EQ(record.WorkingSetSize(), 3'000'000'000);
    EXPECT_EQ(record.PageFaultCount(), 77);
    EXPECT_EQ(record.ModuleName(), "Editor.exe");
    // Module positions start at 1, and the second argument asks for the whole path in place of the
    // file name.
    EXPECT_EQ(record.ModuleName(1, true), "C:\\Apps\\Editor.exe");
}

TEST_F(ProcessRecord, IdleProcessIsNamedAndCountsOneModule) {
    sim.AddIdleProcess();
    CProcess record;
    record.SetProcessID(0);

    EXPECT_FALSE(record.hProcess());
    EXPECT_EQ(record.ModuleCount(), 1);
    EXPECT_EQ(record.WorkingSetSize(), 0);
    EXPECT_EQ(record.DisplayName(), "");
    // The fixed name ignores the module number, so even 0 and 1000 give it although the count is
    // 1.
    for (const std::int32_t module : {1, 0, 2, 1000})
        for (const bool fullName : {false, true})
            EXPECT_EQ(record.ModuleName(module, fullName), "System Idle Process");
    // Opening ID 0 fails with an invalid parameter, an expected answer that must not reach the
    // trace.
    EXPECT_THAT(sim.Trace(), IsEmpty());
}

// What a record knows of the process it is aimed at: when it started, read
// as it opened it, and why it could not open it.
TEST_F(ProcessRecord, KeepsTheCreationTimeOrTheReasonItCouldNotOpen) {
    const std::uint64_t started = AddApp().creationTime;
    // Deny(0) refuses every open, the limited one included, so this process can be known from the
    // system's list alone.
    const std::uint64_t listedStart = sim.AddProcess(1300).Deny(0).creationTime;
    sim.AddIdleProcess();
    struct Case {
        std::int32_t pid;
        std::uint64_t creationTime;
        std::uint32_t openError;
        bool vanished;
    };
    // An invalid parameter is the answer both for ID 0 and for an ID that nobody has, so the error
    // alone cannot decide Vanished: 0 must give false and 4242 true.
    const Case cases[] = {
        {kApp, started, 0, false},
        {1300, listedStart, kErrorAccessDenied, false}, // from the system's list
        {0, 0, kErrorInvalidParameter, false},          // the idle process is always there
        {4242, 0, kErrorInvalidParameter, true},
    };
    // One record goes through the cases in turn next to a new one for each, so a value left over
    // from the previous process shows up: after 1300, the idle process must be back at a creation
    // time of 0.
    CProcess reaimed;
    for (const Case& c : cases) {
        CProcess record;
        record.SetProcessID(c.pid);
        reaimed.SetProcessID(c.pid);
        for (const CProcess* each : {&record, &reaimed}) {
            EXPECT_EQ(each->CreationTime(), c.creationTime) << c.pid;
            EXPECT_EQ(each->OpenError(), c.openError) << c.pid;
            EXPECT_EQ(each->Vanished(), c.vanished) << c.pid;
        }
    }
    // Without this the first case could pass with a start time of 0, which is also the value for
    // unknown.
    EXPECT_NE(started, 0u);
    EXPECT_EQ(CProcess().OpenError(), 0u);
    EXPECT_FALSE(CProcess().Vanished());
}

TEST_F(ProcessRecord, AnUnknownCreationTimeIsZeroAndTheRecordStillWorks) {
    AddApp();
    // Only the time query fails. The handle stays open and the modules are still read, so 0 has to
    // be understood as unknown and not as a failed open.
    sim.FailNext("GetProcessCreationTime", kErrorAccessDenied);
    CProcess record;
    record.SetProcessID(kApp);
    EXPECT_TRUE(record.hProcess());
    EXPECT_EQ(record.CreationTime(), 0u);
    EXPECT_EQ(record.ModuleName(), "Editor.exe");
}

// Where the three accesses are refused, the record reaches as far as the
// system lets it: the limited query right names the process by its image
// path and reads its counters; without even that, the system's process
// list names and measures it; where that fails too, nothing is known.
struct NarrowReachCase {
    // Printed with a failed expectation to tell which case it was.
    const char* what;
    bool limitedRight; // the limited query right is granted
    bool imagePath;    // the image path can be queried
    bool listReadable; // the system's process list can be read
    // From here on the fields are expected results; the three flags above them set up the system.
    bool handle;
    // Empty means that no source knew the process, and the test then expects a creation time of 0
    // as well.
    const char* name;
    const char* path;
    const char* displayName;
    std::int64_t workingSet;
};

void PrintTo(const NarrowReachCase& row, std::ostream* out) {
    *out << row.what;
}

// Names a case by its words run together: "limited right, no image path"
// gives LimitedRightNoImagePath.
std::string WordsName(const ::testing::TestParamInfo<NarrowReachCase>& info) {
    std::string name;
    bool wordStart = true;
    for (const unsigned char c : std::string_view(info.param.what)) {
        if (std::isalnum(c))
            name += static_cast<char>(wordStart ? std::toupper(c) : c);
        wordStart = !std::isalnum(c);
    }
    return name;
}

class NarrowReach : public ProcessRecord, public ::testing::WithParamInterface<NarrowReachCase> {};

TEST_P(NarrowReach, TakesWhatTheSystemGrants) {
    const NarrowReachCase& c = GetParam();
    // The three accesses all include the query right, so denying it refuses them and leaves the
    // limited right open. Denying 0 refuses that one too and leaves only the list.
    auto& app = AddApp().Deny(c.limitedRight ? kProcessQueryInformation : 0);
    // Differs from the file name of the image on purpose: Editor.exe in a result came from the
    // image path, Listed.exe from the system's list.
    app.listedName = "Listed.exe";
    // Error 31 is one that a failed open would report, yet the trace must stay empty below: a path
    // that cannot be queried just sends the record on to the list for the name.
    if (!c.imagePath)
        sim.FailNext("QueryFullProcessImageName", 31, -1);
    if (!c.listReadable)
        sim.FailNext("QuerySystemProcessList", kErrorAccessDenied, -1);
    // The seventh character is a NUL, which must be cut off for the display name to equal the six
    // letters of Editor.
    sim.SetDisplayName("C:\\Apps\\Editor.exe", std::string("Editor\0", 7));
    sim.ClearCalls();
    CProcess record;
    record.SetProcessID(kApp);

    EXPECT_EQ(static_cast<bool>(record.hProcess()), c.handle) << c.what;
    EXPECT_EQ(record.ModuleName(), c.name) << c.what;
    // With no modules there is one name for the whole process, so position 2 gives the same as
    // position 1.
    EXPECT_EQ(record.ModuleName(2, false), c.name) << c.what;
    // The list supplies a bare file name, so where it is the source the full path stays empty, and
    // with it the display name.
    EXPECT_EQ(record.ModuleName(1, true), c.path) << c.what;
    EXPECT_EQ(record.DisplayName(), c.displayName) << c.what;
    EXPECT_EQ(record.WorkingSetSize(), c.workingSet) << c.what;
    EXPECT_EQ(record.ModuleCount(), 0) << c.what;
    // The start time is known if there is a handle to ask or a list entry that also gave a name;
    // the second test looks at the first character of the expected name.
    EXPECT_EQ(record.CreationTime(), c.handle || *c.name ? app.creationTime : 0u) << c.what;
    // A refusal with an unreadable list is no proof that the process ended, so even the last case
    // must not count as vanished.
    EXPECT_FALSE(record.Vanished()) << c.what;
    // No modules without read access, so no enumeration to ask for them.
    EXPECT_THAT(sim.Calls("EnumProcessModules"), IsEmpty()) << c.what;
    // Name, counters and start time must come out of a single read of the list, or of none where
    // the image path was enough.
    EXPECT_LE(sim.Calls("QuerySystemProcessList").size(), 1u) << c.what;
    EXPECT_THAT(sim.Trace(), IsEmpty()) << c.what;

    // Refresh must read again from the source that served the first time, handle or list. Where no
    // source answered, the expected set is 0 before and after.
    app.counters.WorkingSetSize = 8192;
    record.Refresh();
    EXPECT_EQ(record.WorkingSetSize(), c.workingSet != 0 ? 8192 : 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rights, NarrowReach,
    ::testing::Values(NarrowReachCase{"limited right", true, true, true, true, "Editor.exe",
                                      "C:\\Apps\\Editor.exe", "Editor", 3'000'000'000},
                      NarrowReachCase{"limited right, no image path", true, false, true, true,
                                      "Listed.exe", "", "", 3'000'000'000},
                      NarrowReachCase{"system list", false, true, true, false, "Listed.exe", "", "",
                                      3'000'000'000},
                      NarrowReachCase{"refused every way", false, true, false, false, "", "", "",
                                      0}),
    WordsName);

TEST_F(ProcessRecord, AListedProcessGoneFromTheListHasVanishedAndANewerOneIsNotTaken) {
    // Refused its opens, then ended before the list was read.
    sim.FailNext("OpenProcess", kErrorAccessDenied, 4);
    // The four queued failures use up the three accesses and the limited right. No process 1200
    // exists yet, so the list has no entry for it, and that turns a refusal, which alone would
    // mean it is there, into a vanished process.
    CProcess gone;
    gone.SetProcessID(kApp);
    EXPECT_TRUE(gone.Vanished());
    EXPECT_EQ(gone.ModuleName(), "");

    AddApp().Deny(0);
    CProcess record;
    record.SetProcessID(kApp);
    ASSERT_EQ(record.WorkingSetSize(), 3'000'000'000);
    sim.RemoveProcess(kApp);
    // The ID matches again but the process is another one. Refresh must keep the 3,000,000,000 of
    // the process it was aimed at and not take the newcomer's 4096.
    AddApp().Deny(0).counters.WorkingSetSize = 4096; // a newer process under the ID
    record.Refresh();
    EXPECT_EQ(record.WorkingSetSize(), 3'000'000'000);
}

TEST_F(ProcessRecord, OpenTriesTheThreeAccessesInTurn) {
    // Read access is 0x10. It is part of 0x1f0fff and of 0x410 (0x400 + 0x10), so both are
    // refused, and the third try with 0x400 alone succeeds.
    AddApp().Deny(kProcessVmRead);
    CProcess record;
    sim.ClearCalls();
    record.SetProcessID(kApp);

    EXPECT_THAT(sim.Calls("OpenProcess"),
                ElementsAre("OpenProcess(0x1f0fff, false, 1200)", "OpenProcess(0x410, false, 1200)",
                            "OpenProcess(0x400, false, 1200)"));
    // Query access alone does not let the modules be read: the record holds
    // a handle but no modules and, untouched, blank counters.
    EXPECT_TRUE(record.hProcess());
    EXPECT_EQ(record.ModuleCount(), 0);
    EXPECT_EQ(record.WorkingSetSize(), 0);
    // The counters are read only after a successful enumeration, so a handle without read access
    // leaves them at 0 even though the process has a working set.
    EXPECT_THAT(sim.Calls("GetProcessMemoryInfo"), IsEmpty());
    EXPECT_THAT(sim.Trace(), IsEmpty());
}

struct OpenFailureCase {
    std::uint32_t earlierError; // of the first two attempts
    std::uint32_t lastError;    // of the third attempt
    // Whether the last error is expected in the trace; the earlier one is not expected there in
    // either case.
    bool reported;
};

void PrintTo(const OpenFailureCase& row, std::ostream* out) {
    *out << "error " << row.earlierError << ", then " << row.lastError;
}

class OpenFailure : public ProcessRecord, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailure, OnlyErrorsOtherThanAccessDeniedAndInvalidParameterAreReported) {
    const auto& [earlierError, lastError, reported] = GetParam();
    // The refusals give the first two attempts one error and the third another. The limited right
    // is refused with the third's error, so the record ends up without a handle.
    AddApp()
        .Deny(kProcessAllAccess, earlierError)
        .Deny(kProcessQueryInformation | kProcessVmRead, earlierError)
        .Deny(kProcessQueryInformation, lastError)
        .Deny(kProcessQueryLimitedInformation, lastError);
    // Only 31 gets a text of its own. For 4242 the expected line is built with ApiErrorText too,
    // so the test does not depend on the wording for an unknown code.
    sim.SetMessage(31, "A device attached to the system is not functioning.");
    CProcess record;
    record.SetProcessID(kApp);

    EXPECT_FALSE(record.hProcess());
    // A failed open does not undo the aiming: the record keeps the ID it was given.
    EXPECT_EQ(record.ProcessID(), kApp);
    if (reported)
        EXPECT_THAT(sim.Trace(), ElementsAre("OpenProcess: " + ApiErrorText(lastError) + " (" +
                                             std::to_string(lastError) + ")"));
    else
        EXPECT_THAT(sim.Trace(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Errors, OpenFailure,
                         ::testing::Values(OpenFailureCase{5, 5, false},
                                           OpenFailureCase{87, 87, false},
                                           OpenFailureCase{31, 5, false},
                                           OpenFailureCase{5, 31, true},
                                           OpenFailureCase{5, 4242, true}),
                         [](const auto& info) {
                             return "Error" + std::to_string(info.param.earlierError) + "Then" +
                                    std::to_string(info.param.lastError);
                         });

TEST_F(ProcessRecord, ALongModuleListIsEnumeratedOnceMoreInABiggerList) {
    // 2000 handles of 8 bytes need 16000 bytes, more than the 8192 first offered, so the first
    // call fails and names the size for the second.
    sim.AddProcess(kApp).AddModules(2000);
    CProcess record;
    sim.ClearCalls();
    record.SetProcessID(kApp);

    EXPECT_EQ(record.ModuleCount(), 2000);
    EXPECT_THAT(sim.Calls("EnumProcessModules"),
                ElementsAre("EnumProcessModules(0x100, 8192)", "EnumProcessModules(0x100, 16000)"));
    // The last position can only be named if the second call really filled the bigger list.
    EXPECT_EQ(record.ModuleName(2000), "module2000.dll");

    // The list keeps its size: the next refresh needs one call.
    sim.ClearCalls();
    record.Refresh();
    EXPECT_THAT(sim.Calls("EnumProcessModules"), ElementsAre("EnumProcessModules(0x100, 16000)"));
}

TEST_F(ProcessRecord, AFailedEnumerationIsRetriedOnlyWhenItAsksForMoreRoom) {
    struct Case {
        int failures;
        std::uint32_t bytesNeeded;
        std::size_t calls;
    };
    // Asking for 0 or for the 8192 bytes already offered gives no reason to try again, so one call
    // is made. Asking for 9000 earns one retry, and when that fails too there is no third call.
    for (const Case& c : {Case{1, 0, 1}, Case{1, 8192, 1}, Case{2, 9000, 2}}) {
        SCOPED_TRACE(c.bytesNeeded);
        // A system for each case keeps queued failures, call log and trace from running over into
        // the next one.
        sim::SimulatedSystem system;
        ScopedSystem guard(system);
        system.AddProcess(kApp).AddModules(3).counters.WorkingSetSize = 4096;
        system.FailNext("EnumProcessModules", sim::kErrorPartialCopy, c.failures, c.bytesNeeded);
        CProcess record;
        record.SetProcessID(kApp);

        EXPECT_EQ(system.Calls("EnumProcessModules").size(), c.calls);
        EXPECT_EQ(record.ModuleCount(), 0);
        // The process has 4096 bytes in use, but a failed enumeration stops the record before it
        // reads the counters.
        EXPECT_EQ(record.WorkingSetSize(), 0);
        EXPECT_THAT(system.Calls("GetProcessMemoryInfo"), IsEmpty());
        EXPECT_THAT(system.Trace(), IsEmpty());
    }
}

TEST_F(ProcessRecord, ASucceedingRetryCountsWhatTheSecondCallReports) {
    sim.AddProcess(kApp).AddModules(3);
    sim.FailNext("EnumProcessModules", sim::kErrorPartialCopy, 1, 9000);
    CProcess record;
    record.SetProcessID(kApp);

    EXPECT_THAT(sim.Calls("EnumProcessModules"),
                ElementsAre("EnumProcessModules(0x100, 8192)", "EnumProcessModules(0x100, 9000)"));
    // The count comes from the size the second call reports, 3 * 8 = 24 bytes, and not from the
    // 9000 bytes asked for, which would make 1125 modules.
    EXPECT_EQ(record.ModuleCount(), 3);
}

TEST_F(ProcessRecord, ModuleCountNeverCountsEntriesTheListDoesNotHold) {
    // The way Windows answers a list that is too short: success, with the
    // size of the whole list.
    sim.SucceedWhenShort("EnumProcessModules");
    sim.AddProcess(kApp).AddModules(2000);
    CProcess record;
    record.SetProcessID(kApp);

    // The call reports 16000 bytes, or 2000 modules, but the list of 8192 bytes holds 8192 / 8 =
    // 1024. Counting more would let callers reach past its end.
    EXPECT_EQ(record.ModuleCount(), 1024);
}

TEST_F(ProcessRecord, ReAimingBlanksTheCountersAndKeepsTheModuleCount) {
    AddApp();
    sim.AddProcess(77).Deny(0);
    sim.AddIdleProcess();
    CProcess record;
    record.SetProcessID(kApp);
    ASSERT_EQ(record.WorkingSetSize(), 3'000'000'000);

    // The new process refuses every open, and the old handle must still be closed and the old
    // counters cleared, or the record would show the editor's figures under ID 77.
    record.SetProcessID(77);
    EXPECT_FALSE(record.hProcess());
    EXPECT_EQ(sim.OpenHandleCount(), 0u);
    EXPECT_EQ(record.WorkingSetSize(), 0);
    EXPECT_EQ(record.PageFaultCount(), 0);
    EXPECT_EQ(record.PeakPageFileUsage(), 0);
    // No enumeration ran for 77, so the count is still the editor's 3. After re-aiming, a count
    // above 0 is therefore no sign that modules can be read: the name is empty.
    EXPECT_EQ(record.ModuleCount(), 3);
    EXPECT_EQ(record.ModuleName(), "");

    record.SetProcessID(0);
    EXPECT_EQ(record.ModuleCount(), 1);
}

TEST_F(ProcessRecord, WritingTheSameIDAgainKeepsTheHandleAndReadsAgain) {
    auto& app = AddApp();
    CProcess record;
    record.SetProcessID(kApp);
    // Copied before the second write, so the comparison shows that the handle was neither closed
    // nor replaced.
    const ProcessHandle handle = record.hProcess();
    app.counters.WorkingSetSize = 8192;
    app.AddModule("C:\\Windows\\user32.dll");
    sim.ClearCalls();

    record.SetProcessID(kApp);
    EXPECT_EQ(record.hProcess(), handle);
    // Neither an open nor a creation time query appears: for an unchanged ID the record only does
    // what a refresh does.
    EXPECT_THAT(sim.CallNames(), ElementsAre("EnumProcessModules", "GetProcessMemoryInfo"));
    EXPECT_EQ(record.WorkingSetSize(), 8192);
    EXPECT_EQ(record.ModuleCount(), 4);
}

TEST_F(ProcessRecord, AFailedCounterQueryKeepsTheCounters) {
    auto& app = AddApp();
    CProcess record;
    record.SetProcessID(kApp);
    app.counters.WorkingSetSize = 1;
    sim.FailNext("GetProcessMemoryInfo", kErrorAccessDenied);
    record.Refresh();

    // The last good figures stay; neither the new value 1 nor a blank 0 may appear, and the
    // failure is not traced.
    EXPECT_EQ(record.WorkingSetSize(), 3'000'000'000);
    EXPECT_THAT(sim.Trace(), IsEmpty());
}

TEST_F(ProcessRecord, ModuleNameOutsideTheCountNamesTheFirstModule) {
    AddApp();
    CProcess record;
    record.SetProcessID(kApp);
    // Below the range, one past the count of 3, the last slot of the list and a number beyond the
    // list all fall back to module 1.
    for (const std::int32_t module : {0, -5, 4, 1024, 5000})
        EXPECT_EQ(record.ModuleName(module), "Editor.exe") << module;
    EXPECT_EQ(record.ModuleName(3), "kernel32.dll");
    EXPECT_EQ(record.ModuleName(2, true), "C:\\Windows\\ntdll.dll");

    // A failed name query gives an empty string and does not fall back to module 1 as a wrong
    // position does.
    sim.FailNext("GetModuleBaseName", kErrorAccessDenied);
    EXPECT_EQ(record.ModuleName(2), "");
    EXPECT_THAT(sim.Trace(), IsEmpty());
}

TEST_F(ProcessRecord, ModuleInformationOfAListedModule) {
    // The second module needs more than 32 bits: cut to 32, its base 0x7ff000000000 would become 0
    // and its size 0x120000000 would become 0x20000000.
    sim.AddProcess(kApp)
        .AddModule("C:\\Apps\\Editor.exe", {0x400000, 0x5000, 0x401234})
        .AddModule("C:\\Windows\\ntdll.dll", {0x7ff000000000, 0x1'2000'0000, 0x7ff000001000});
    CProcess record;
    record.SetProcessID(kApp);

    EXPECT_EQ(record.ModuleBaseAddress(), 0x400000u);
    EXPECT_EQ(record.ModuleImageSize(), 0x5000);
    EXPECT_EQ(record.ModuleEntryPoint(), 0x401234u);
    EXPECT_EQ(record.ModuleBaseAddress(2), 0x7ff000000000u);
    EXPECT_EQ(record.ModuleImageSize(2), 0x1'2000'0000);
    EXPECT_EQ(record.ModuleEntryPoint(2), 0x7ff000001000u);
}

TEST_F(ProcessRecord, ModuleInformationOutsideTheListThrowsWithoutASystemCall) {
    AddApp();
    CProcess record;
    record.SetProcessID(kApp);
    sim.ClearCalls();
    // The limit is the 1024 entries of the list, not the count of 3, so 1025 is the first number
    // too high. ModuleName takes the same numbers and falls back instead.
    for (const std::int32_t module : {0, -1, 1025, 2000}) {
        EXPECT_THROW(record.ModuleBaseAddress(module), std::out_of_range) << module;
        EXPECT_THROW(record.ModuleImageSize(module), std::out_of_range) << module;
        EXPECT_THROW(record.ModuleEntryPoint(module), std::out_of_range) << module;
    }
    EXPECT_THAT(sim.Calls(), IsEmpty());
}

TEST_F(ProcessRecord, ModuleInformationInsideTheListBehindTheCountIsZeroAndReported) {
    auto& app = AddApp().AddModules(2);
    CProcess record;
    record.SetProcessID(kApp);
    ASSERT_EQ(record.ModuleCount(), 5);
    // Two libraries go: entries 4 and 5 still hold the handles of modules
    // that are now at positions 2 and 3.
    app.modules.erase(app.modules.begin() + 1, app.modules.begin() + 3);
    record.Refresh();
    ASSERT_EQ(record.ModuleCount(), 3);
    // Shows that entry 2 was written anew by the refresh, which makes the entries behind the count
    // the only stale ones.
    ASSERT_EQ(record.ModuleBaseAddress(2), app.modules[1].info.BaseOfDll);
    sim.ClearCalls();

    // Entry 1000 was never filled (0); entries 4 and 5 are stale.
    for (const std::int32_t module : {4, 5, 1000}) {
        EXPECT_EQ(record.ModuleBaseAddress(module), 0u) << module;
        EXPECT_EQ(record.ModuleImageSize(module), 0) << module;
        EXPECT_EQ(record.ModuleEntryPoint(module), 0u) << module;
    }
    // The record turns these positions down itself. The error in the trace is its own, reported
    // without asking the system.
    EXPECT_THAT(sim.Calls("GetModuleInformation"), IsEmpty());
    // Three positions with three queries each make nine reports.
    EXPECT_EQ(sim.Trace().size(), 9u);
    EXPECT_EQ(sim.Trace().front(), "GetModuleInformation: The handle is invalid. (6)");
}

TEST_F(ProcessRecord, ModuleInformationOfAFailedEnumerationIsZeroAndReported) {
    AddApp();
    CProcess record;
    sim.FailNext("EnumProcessModules", kErrorAccessDenied);
    record.SetProcessID(kApp);
    // With a count of 0 even position 1 lies behind the count, so its information is refused like
    // that of a stale entry.
    ASSERT_EQ(record.ModuleCount(), 0);
    sim.ClearCalls();
    EXPECT_EQ(record.ModuleBaseAddress(), 0u);
    EXPECT_THAT(sim.Calls("GetModuleInformation"), IsEmpty());
    EXPECT_THAT(sim.Trace(), ElementsAre("GetModuleInformation: The handle is invalid. (6)"));
    // The name still comes from entry 1, as it always did.
    EXPECT_EQ(record.ModuleName(), "Editor.exe");
}

// A failed enumeration counts no module, but entry 1 still holds what the
// last good one wrote there, and the name comes from it.
TEST_F(ProcessRecord, AFailedRefreshKeepsTheFirstEntryOfTheLastEnumeration) {
    auto& app = AddApp();
    CProcess record;
    record.SetProcessID(kApp);
    // The new first module tells the cases apart: a failed call that still changed entry 1 would
    // make the name Other.exe.
    app.modules.insert(app.modules.begin(),
                       sim::SimModule{"Other.exe", "C:\\Apps\\Other.exe", {0x10000, 0x1000, 0}});
    sim.FailNext("EnumProcessModules", kErrorAccessDenied);
    record.Refresh();

    ASSERT_EQ(record.ModuleCount(), 0);
    EXPECT_EQ(record.ModuleName(), "Editor.exe");
    EXPECT_EQ(record.ModuleName(5, true), "C:\\Apps\\Editor.exe");
    // The range check goes by the size of the list, which a failed enumeration does not shrink to
    // the count.
    EXPECT_THROW(record.ModuleBaseAddress(1025), std::out_of_range);
}

TEST_F(ProcessRecord, ModuleInformationWithoutAHandleIsZeroForAnyModule) {
    sim.AddIdleProcess();
    CProcess record;
    record.SetProcessID(0);
    sim.ClearCalls();
    // The handle is tested before the range. With the two checks swapped, 2000 and -1 would throw
    // here as they do for a process that is open.
    EXPECT_EQ(record.ModuleBaseAddress(2000), 0u);
    EXPECT_EQ(record.ModuleImageSize(-1), 0);
    EXPECT_EQ(record.ModuleEntryPoint(), 0u);
    EXPECT_THAT(sim.Calls(), IsEmpty());
}

TEST_F(ProcessRecord, DisplayNameAsksTheShellWithoutTheDevicePrefix) {
    struct Case {
        std::string path;
        // The path that the shell must be asked about, after the prefix was taken off.
        std::string queried;
        std::optional<std::string> shellName; // nothing: the shell has none
        std::string displayName;
    };
    // The prefix of four characters goes only when something follows it, so a path that is just
    // the prefix, or shorter, is asked for as it stands. Where the shell has no name, the path
    // without the prefix is shown, and a name from the shell ends at its first NUL.
    const Case cases[] = {
        {"C:\\Apps\\Editor.exe", "C:\\Apps\\Editor.exe", std::string("Editor\0junk", 11), "Editor"},
        {"\\??\\C:\\Apps\\Editor.exe", "C:\\Apps\\Editor.exe", std::string("Text Editor\0", 12),
         "Text Editor"},
        {"\\??\\C:\\Apps\\Editor.exe", "C:\\Apps\\Editor.exe", std::nullopt,
         "C:\\Apps\\Editor.exe"},
        {"\\??\\", "\\??\\", std::nullopt, "\\??\\"},
        {"\\??", "\\??", std::nullopt, "\\??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        sim::SimulatedSystem system;
        ScopedSystem guard(system);
        system.AddProcess(kApp).AddModule(c.path);
        if (c.shellName)
            system.SetDisplayName(c.queried, *c.shellName);
        CProcess record;
        record.SetProcessID(kApp);

        EXPECT_EQ(record.DisplayName(), c.displayName);
        // The shell is asked once, and not a second time with the unshortened path when it has no
        // name.
        EXPECT_THAT(system.Calls("GetFileDisplayName"),
                    ElementsAre("GetFileDisplayName(" + c.queried + ")"));
        EXPECT_THAT(system.Trace(), IsEmpty());
    }
}

TEST_F(ProcessRecord, DestructionClosesTheHandle) {
    AddApp();
    {
        CProcess record;
        record.SetProcessID(kApp);
        ASSERT_EQ(sim.OpenHandleCount(), 1u);
    }
    EXPECT_EQ(sim.OpenHandleCount(), 0u);
    // Counts closes that match no open handle, so a handle closed twice would show here though the
    // open count is already 0.
    EXPECT_EQ(sim.StrayCloseCount(), 0);
}

TEST_F(ProcessRecord, TheHandleGoesBackToTheSystemThatIssuedIt) {
    AddApp();
    // The optional lets the test end the record's life at a chosen point, while another system is
    // the current one.
    std::optional<CProcess> record(std::in_place);
    record->SetProcessID(kApp);
    sim::SimulatedSystem other;
    ScopedSystem otherGuard(other);
    // Handles mean something only to the system that issued them, so the record has to close
    // through the one it opened with and not through whichever is current at its end.
    record.reset();

    EXPECT_EQ(sim.OpenHandleCount(), 0u);
    EXPECT_THAT(other.Calls(), IsEmpty());
}

TEST_F(ProcessRecord, OnASystemThatIsNotNTARecordStaysNew) {
    // Set before the record exists, since the platform is asked about during construction.
    sim.SetPlatformId(1);
    AddApp();
    CProcess record;
    record.SetProcessID(kApp);
    record.Refresh();

    EXPECT_EQ(record.ProcessID(), -1);
    EXPECT_FALSE(record.hProcess());
    EXPECT_EQ(record.ModuleCount(), 0);
    // The answer is asked for once and kept: neither SetProcessID nor Refresh asks again or
    // reaches the process calls.
    EXPECT_THAT(sim.CallNames(), ElementsAre("PlatformId"));
}

TEST(TrimNull, CutsAtTheFirstNulOrTrimsSpaces) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    // A NUL decides which rule applies: with one, the text is cut there and its spaces stay, so \"
    // a \" keeps both; without one, spaces go from both ends. The explicit lengths are needed
    // because a string built from a bare literal would end at the first NUL.
    const Case cases[] = {
        {std::string("abc\0def", 7), "abc"},
        {std::string(" a \0", 4), " a "},
        {std::string("\0abc", 4), ""},
        {std::string("\0", 1), ""},
        {"  Text Editor  ", "Text Editor"},
        {"plain", "plain"},
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimNull(c.text), c.trimmed) << c.text;
}

} // namespace
} // namespace vellmark

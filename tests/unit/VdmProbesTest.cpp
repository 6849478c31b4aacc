// SPDX-License-Identifier: MIT
// Telling virtual DOS machines apart: hosts of 16-bit Windows tasks, DOS
// machines by their first module, the system's own machine program, and
// everything else.
#include "inventory/CProcess.h"
#include "tests/unit/EndingFixture.h"

#include <ostream>

namespace vellmark {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

// The tests can share one ID because GoogleTest builds a new fixture, and with it a new simulated
// system, for each test.
constexpr std::int32_t kProbed = 800;

// The expected kind is 0 for an ordinary process, 1 for a host of 16-bit Windows tasks and 2 for a
// DOS machine.
struct KindCase {
    const char* name;
    const char* path;
    bool wowHost;
    bool denyQueryAndRead;
    std::int32_t kind;
};

void PrintTo(const KindCase& row, std::ostream* out) {
    *out << row.name;
}

class VdmKind : public SimTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(VdmKind, ComesFromTheHostListAndTheFirstModuleName) {
    const KindCase& row = GetParam();
    auto& process = sim.AddProcess(kProbed).AddModule(row.path);
    // A second module, so that a probe reading any entry but the first would get the DOS rows
    // wrong.
    process.AddModule("C:\\WINNT\\system32\\ntdll.dll");
    process.wowHost = row.wowHost;
    CProcess record;
    record.SetProcessID(kProbed);
    // Denied only after SetProcessID, so the record already has its own handle and the refusal
    // meets just the probe that VDM makes. A refused probe gives 0 even for the system's own file.
    if (row.denyQueryAndRead)
        process.Deny(kProcessQueryInformation | kProcessVmRead);
    // Forgets the record's own OpenProcess, which would spoil the check for hosts below.
    sim.ClearCalls();

    EXPECT_EQ(record.VDM(), row.kind);
    // A 16-bit Windows host is recognised without looking at its modules.
    if (row.wowHost) {
        EXPECT_THAT(sim.Calls("OpenProcess"), IsEmpty());
    }
    EXPECT_EQ(sim.OpenHandleCount(), 1u); // the record's own
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VdmKind,
    ::testing::Values(
        KindCase{"Ordinary", "C:\\WINNT\\system32\\Editor.exe", false, false, 0},
        KindCase{"WowHost", "C:\\WINNT\\system32\\ntvdm.exe", true, false, 1},
        KindCase{"DosUpperCase", "C:\\WINNT\\SYSTEM32\\NTVDM.EXE", false, false, 2},
        KindCase{"DosLowerCase", "c:\\winnt\\system32\\ntvdm.exe", false, false, 2},
        KindCase{"DosMixedCase", "C:\\WINNT\\system32\\NtVdm.Exe", false, false, 2},
        KindCase{"SomethingBefore", "C:\\WINNT\\system32\\xntvdm.exe", false, false, 0},
        KindCase{"SomethingAfter", "C:\\WINNT\\system32\\ntvdm.exe2", false, false, 0},
        KindCase{"NoExtension", "C:\\WINNT\\system32\\ntvdm", false, false, 0},
        // Any program can be given the name; only the system's own file
        // is the machine.
        KindCase{"NamedSoElsewhere", "C:\\Apps\\ntvdm.exe", false, false, 0},
        KindCase{"NamedSoInASubfolder", "C:\\WINNT\\system32\\x\\ntvdm.exe", false, false, 0},
        KindCase{"NameAlone", "ntvdm.exe", false, false, 0},
        KindCase{"DeniesTheProbe", "C:\\WINNT\\system32\\ntvdm.exe", false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The path alone would make this a DOS machine; being a host takes precedence.
TEST_F(SimTest, AnNtvdmThatHostsWindowsTasksIsNoDosMachine) {
    sim.AddProcess(kProbed).AddModule("C:\\WINNT\\system32\\ntvdm.exe").wowHost = true;
    EXPECT_FALSE(MTermProc::IsDosVdm(kProbed));
    EXPECT_TRUE(MTermProc::IsWowVdm(kProbed));
}

TEST_F(SimTest, WithoutAFolderOfTheSystemsOwnProgramsNoProcessIsADosMachine) {
    sim.SetSystemDirectory("");
    sim.AddProcess(kProbed).AddModule("ntvdm.exe");
    sim.ClearCalls();
    EXPECT_FALSE(MTermProc::IsDosVdm(kProbed));
    // The probe gives up before it opens the process, so the module's name is never compared.
    EXPECT_THAT(sim.Calls("OpenProcess"), IsEmpty());
}

TEST_F(SimTest, OffTheNtFamilyEveryProcessIsOrdinaryAndNothingIsAsked) {
    sim.SetPlatformId(1);
    // Both marks are set, the host flag and the system path, so a kind of 0 can only come from the
    // platform check.
    sim.AddProcess(kProbed).AddModule("C:\\WINNT\\system32\\ntvdm.exe").wowHost = true;
    CProcess record;
    record.SetProcessID(kProbed);
    sim.ClearCalls();
    EXPECT_EQ(record.VDM(), 0);
    EXPECT_THAT(sim.Calls(), IsEmpty());
}

TEST_F(SimTest, AModuleListThatDoesNotFitIsGrownOnceBeforeTheFirstEntryIsRead) {
    // 300 modules at 8 bytes a handle need 2400 bytes. The first buffer of 2048 holds 256 handles,
    // so the second call asks with exactly the size reported as needed.
    sim.AddProcess(kProbed).AddModule("C:\\WINNT\\system32\\ntvdm.exe").AddModules(299);
    EXPECT_TRUE(MTermProc::IsDosVdm(kProbed));
    const auto enumerations = sim.Calls("EnumProcessModules");
    ASSERT_EQ(enumerations.size(), 2u);
    EXPECT_THAT(enumerations[0], EndsWith(", 2048)"));
    EXPECT_THAT(enumerations[1], EndsWith(", 2400)"));
    EXPECT_EQ(sim.OpenHandleCount(), 0u);
}

TEST_F(SimTest, AFailedModuleEnumerationStillNamesTheExecutable) {
    sim.AddProcess(kProbed).AddModule("C:\\WINNT\\system32\\ntvdm.exe");
    sim.FailNext("EnumProcessModules", sim::kErrorPartialCopy);
    EXPECT_TRUE(MTermProc::IsDosVdm(kProbed));
    EXPECT_EQ(sim.Calls("EnumProcessModules").size(), 1u); // needed <= size: no retry
    // With no module list, the name is asked for with a null module handle, for which Windows
    // gives the path of the process's executable.
    EXPECT_THAT(sim.Calls("GetModuleFileNameEx"), ElementsAre(EndsWith(", 0x0)")));
    EXPECT_EQ(sim.OpenHandleCount(), 0u);
}

TEST_F(SimTest, TheHostEnumerationStopsAtTheProcessAskedAbout) {
    for (const std::int32_t host : {500, 600, 700})
        sim.AddProcess(host).wowHost = true;
    EXPECT_TRUE(MTermProc::IsWowVdm(600));
    // The question before this one found its process, so a true left over from it would show here.
    EXPECT_FALSE(MTermProc::IsWowVdm(900));
    // Once the process has been seen, the callback keeps saying stop.
    EXPECT_EQ(MTermProc::EnumWowProc(500, 0, 900), 0);
    // The callback takes the listed process first and the one asked about last; 0 means go on and
    // -1 stop. Process 700 below is not the one asked about, yet it gets -1, because the find is
    // remembered between calls. The order of these three calls therefore matters.
    EXPECT_EQ(MTermProc::EnumWowProc(900, 0, 900), -1);
    EXPECT_EQ(MTermProc::EnumWowProc(700, 0, 900), -1);
}

} // namespace
} // namespace vellmark

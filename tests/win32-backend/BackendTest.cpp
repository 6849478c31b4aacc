// The Win32 backend against the real system: this test's own process, and
// IDs that name no process.
#include "inventory/CProcess.h"
#include "inventory/CProcesses.h"
#include "platform/LastError.h"
#include "platform/NativeSystem.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsApi.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace vellmark {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string OwnExecutablePath() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return win32_backend::Utf8FromWide({buffer, length});
}

std::vector<std::int32_t> RunningIds() {
    std::vector<std::int32_t> ids(4096);
    std::uint32_t needed = 0;
    EXPECT_TRUE(NativeSystem().EnumProcesses(ids, needed));
    ids.resize(needed / sizeof(std::int32_t));
    return ids;
}

TEST(Win32Backend, TheCollectionListsThisProcessWithItsModules) {
    const CProcesses processes;
    const auto self = static_cast<std::int32_t>(::GetCurrentProcessId());
    ASSERT_TRUE(processes.Valid(self));
    const CProcesses::Record record = processes.Item(0, self);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->hProcess());

    const std::string path = OwnExecutablePath();
    EXPECT_EQ(Lower(record->ModuleName(1, true)), Lower(path));
    EXPECT_EQ(Lower(record->ModuleName()), Lower(path.substr(path.find_last_of('\\') + 1)));
    std::set<std::string> names;
    for (std::int32_t i = 1; i <= record->ModuleCount(); ++i)
        names.insert(Lower(record->ModuleName(i)));
    EXPECT_TRUE(names.contains("kernel32.dll"));
    EXPECT_TRUE(names.contains("ntdll.dll"));
    EXPECT_GT(record->WorkingSetSize(), 0);
    EXPECT_GE(record->PeakWorkingSetSize(), record->WorkingSetSize());
    EXPECT_NE(record->ModuleBaseAddress(1), 0u);
    EXPECT_GT(record->ModuleImageSize(1), 0);
    EXPECT_NE(record->ModuleEntryPoint(1), 0u);
}

TEST(Win32Backend, OpeningProcessZeroOrAnUnusedIdFailsWithInvalidParameter) {
    const std::vector<std::int32_t> running = RunningIds();
    std::int32_t unused = 0x7FFFFFF0;
    while (std::find(running.begin(), running.end(), unused) != running.end())
        unused -= 4;
    for (const std::int32_t pid : {0, unused}) {
        SetLastError(0);
        EXPECT_FALSE(NativeSystem().OpenProcess(kProcessQueryInformation, false, pid)) << pid;
        EXPECT_EQ(GetLastError(), kErrorInvalidParameter) << pid;
    }
    CProcess idle;
    idle.SetProcessID(0);
    EXPECT_EQ(idle.ModuleName(), "System Idle Process");
    EXPECT_EQ(idle.ModuleCount(), 1);
}

TEST(Win32Backend, AFullBufferIsReportedAsTooSmallWithRoomToGrow) {
    const std::size_t count = RunningIds().size();
    ASSERT_GT(count, 1u);
    std::vector<std::int32_t> ids(count - 1);
    std::uint32_t needed = 0;
    EXPECT_FALSE(NativeSystem().EnumProcesses(ids, needed));
    EXPECT_GT(needed, std::span(ids).size_bytes());
    ids.resize(needed / sizeof(std::int32_t));
    EXPECT_TRUE(NativeSystem().EnumProcesses(ids, needed));

    const ProcessHandle self =
        NativeSystem().OpenProcess(kProcessQueryInformation | kProcessVmRead, false,
                                   static_cast<std::int32_t>(::GetCurrentProcessId()));
    ASSERT_TRUE(self);
    std::vector<ModuleHandle> modules(1);
    EXPECT_FALSE(NativeSystem().EnumProcessModules(self, modules, needed));
    EXPECT_GT(needed, sizeof(ModuleHandle));
    modules.resize(needed / sizeof(ModuleHandle));
    EXPECT_TRUE(NativeSystem().EnumProcessModules(self, modules, needed));
    EXPECT_EQ(needed, std::span(modules).size_bytes());
    NativeSystem().CloseHandle(self);
}

TEST(Win32Backend, ErrorTextsAndTheSystemFolderComeFromTheSystem) {
    EXPECT_TRUE(NativeSystem().FormatMessage(kErrorAccessDenied).starts_with("Access denied") ||
                NativeSystem().FormatMessage(kErrorAccessDenied).starts_with("Access is denied"))
        << NativeSystem().FormatMessage(kErrorAccessDenied);
    EXPECT_EQ(NativeSystem().FormatMessage(0x20001234), "");
    EXPECT_EQ(Lower(NativeSystem().GetSystemDirectory()), "c:\\windows\\system32");
    EXPECT_EQ(NativeSystem().PlatformId(), kPlatformNT);
}

TEST(Win32Backend, FormatBytesUsesTheSeparatorsOfTheUsersLocale) {
    const NumberFormat format = NativeSystem().UserNumberFormat();
    EXPECT_EQ(CProcess::FormatBytes(1'048'576), "1" + format.grouping + "024 K");
    EXPECT_EQ(CProcess::FormatBytesEx(1'536), "1" + format.decimal + "50KB");
}

TEST(Win32Backend, AProgramThatDoesNotStartRaisesAnErrorNamingIt) {
    try {
        NativeSystem().LaunchProgram("vellmark-no-such-program.exe --flag", 1);
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find("vellmark-no-such-program.exe"), std::string::npos)
            << error.what();
    }
    using namespace std::string_view_literals;
    for (const std::string_view bad : {""sv, "   "sv, "cmd.exe\0 /c exit"sv})
        EXPECT_THROW(NativeSystem().LaunchProgram(bad, 1), std::invalid_argument);
}

TEST(Win32Backend, NoProcessHostsSixteenBitTasks) {
    int hosts = 0;
    NativeSystem().VDMEnumProcessWOW([&](std::int32_t, std::uint32_t) {
        ++hosts;
        return false;
    });
    EXPECT_EQ(hosts, 0);
}

} // namespace
} // namespace vellmark

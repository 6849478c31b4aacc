// SPDX-License-Identifier: MIT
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
#include <string_view>
#include <system_error>
#include <vector>

namespace vellmark {
namespace {

// Given this argument, the test program waits until it is ended: the child
// that the tests launch.
constexpr std::string_view kWaitArgument = "--vellmark-wait";

// Paths and module names are compared in lower case because Windows ignores case in them. The
// lambda takes an unsigned char since tolower is undefined for negative values, which the bytes of
// a UTF-8 text beyond ASCII would be as plain char.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string OwnExecutablePath() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // The length returned leaves out the terminating null, so the text is taken by length and the
    // rest of the buffer stays behind.
    return win32_backend::Utf8FromWide({buffer, length});
}

std::vector<std::int32_t> RunningIds() {
    std::vector<std::int32_t> ids(4096);
    std::uint32_t needed = 0;
    EXPECT_TRUE(NativeSystem().EnumProcesses(ids, needed));
    // The size needed comes back in bytes, not in IDs: 480 bytes are 120 IDs.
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
    // Modules are counted from 1, and the first is the executable. With true the name is the full
    // path, without arguments it is the bare file name of that same module.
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
    EXPECT_NE(Lower(record->DisplayName()).find("vellmark-win32-backend-tests"), std::string::npos)
        << record->DisplayName();

    // Module 0 is the executable's for the information too.
    ModuleInfo first;
    ModuleInfo zero;
    ASSERT_TRUE(NativeSystem().GetModuleInformation(record->hProcess(), 0, zero));
    // On Windows a module's handle is its base address, so the address the record reports can be
    // passed back as a handle.
    ASSERT_TRUE(NativeSystem().GetModuleInformation(
        record->hProcess(), static_cast<ModuleHandle>(record->ModuleBaseAddress(1)), first));
    EXPECT_EQ(zero.BaseOfDll, first.BaseOfDll);
}

TEST(Win32Backend, ALaunchedChildIsWaitedForReprioritisedAndTerminated) {
    System& system = NativeSystem();
    // The child is this same executable, sent into its waiting branch by the argument. The quotes
    // keep a path with spaces together as one program name.
    const std::int32_t pid =
        system.LaunchProgram("\"" + OwnExecutablePath() + "\" " + std::string(kWaitArgument), 0);
    ASSERT_GT(pid, 0);
    // Each right serves a call below: synchronize for the waits, terminate for the end, query for
    // the creation time and the priority, set for changing the priority.
    const ProcessHandle child = system.OpenProcess(
        kSynchronize | kProcessTerminate | kProcessQueryInformation | kProcessSetInformation, false,
        pid);
    ASSERT_TRUE(child);
    // A timeout of 0 only polls: the answer "timed out" means that the child is still running.
    EXPECT_EQ(system.WaitForSingleObject(child, 0), kWaitTimeout);
    std::uint64_t created = 0;
    EXPECT_TRUE(system.GetProcessCreationTime(child, created));
    EXPECT_GT(created, 0u);

    EXPECT_EQ(system.GetPriorityClass(child), kNormalPriorityClass);
    EXPECT_TRUE(system.SetPriorityClass(child, kBelowNormalPriorityClass));
    EXPECT_EQ(system.GetPriorityClass(child), kBelowNormalPriorityClass);

    EXPECT_TRUE(system.TerminateProcess(child, 0));
    // Termination is only begun when TerminateProcess returns, so the end itself is awaited, for
    // up to ten seconds.
    EXPECT_EQ(system.WaitForSingleObject(child, 10'000), kWaitObject0);
    // The handle still names the ended process.
    std::uint64_t createdAfter = 0;
    EXPECT_TRUE(system.GetProcessCreationTime(child, createdAfter));
    // The creation time stays the same beyond the end, which lets a process be told from a later
    // one that was given the same ID.
    EXPECT_EQ(createdAfter, created);
    system.CloseHandle(child);
}

// A hidden top-level window of this process's own, for the window
// services; none where wine has no display to make windows on.
class OwnWindow {
public:
    // STATIC is a class that Windows registers itself, so none has to be registered here. Without
    // WS_VISIBLE the window stays hidden. A failure leaves the handle null, which the test checks
    // before going on.
    OwnWindow() {
        window_ = ::CreateWindowExW(0, L"STATIC", L"vellmark", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                    nullptr, nullptr, nullptr, nullptr);
    }
    ~OwnWindow() {
        if (window_ != nullptr)
            ::DestroyWindow(window_);
    }
    // A copy would destroy the same window a second time.
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    HWND Get() const { return window_; }

private:
    HWND window_ = nullptr;
};

TEST(Win32Backend, TheWindowServicesSeeAHiddenWindowOfThisProcess) {
    const OwnWindow own;
    if (own.Get() == nullptr)
        GTEST_SKIP() << "no window could be made (no display?)";
    const WindowHandle window{reinterpret_cast<std::uintptr_t>(own.Get())};
    System& system = NativeSystem();
    bool found = false;
    system.EnumWindows([&](WindowHandle each) {
        // Each call overwrites the result, so the enumeration has to stop at the match; going on
        // would set it back to false.
        found = each == window;
        return !found;
    });
    EXPECT_TRUE(found);
    std::int32_t owner = 0;
    EXPECT_EQ(system.GetWindowThreadProcessId(window, &owner), ::GetCurrentThreadId());
    EXPECT_EQ(owner, static_cast<std::int32_t>(::GetCurrentProcessId()));
    EXPECT_EQ(Lower(system.GetClassName(window)), "static");
    EXPECT_FALSE(system.IsWindowVisible(window));
    EXPECT_EQ(system.GetWindowLong(window, kGwlHwndParent), 0);
    EXPECT_TRUE(system.PostMessage(window, kWmClose, 0, 0));
    MSG message{};
    // The message is taken from the queue and never dispatched. Dispatching WM_CLOSE would have
    // the default handling destroy the window that the destructor still holds.
    ASSERT_TRUE(::PeekMessageW(&message, own.Get(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_CLOSE));

    const WindowHandle gone{0x7FF0};
    // Starts at -1 so that the 0 expected below proves the call wrote to it.
    std::int32_t nobody = -1;
    EXPECT_EQ(system.GetWindowThreadProcessId(gone, &nobody), 0u);
    EXPECT_EQ(nobody, 0);
    EXPECT_EQ(system.GetClassName(gone), "");
}

TEST(Win32Backend, OpeningProcessZeroOrAnUnusedIdFailsWithInvalidParameter) {
    // The search for a free ID starts far above the usual ones and goes down in steps of 4, as
    // Windows gives out process IDs that are multiples of four. The ID found was unused when the
    // list was taken.
    const std::vector<std::int32_t> running = RunningIds();
    std::int32_t unused = 0x7FFFFFF0;
    while (std::find(running.begin(), running.end(), unused) != running.end())
        unused -= 4;
    for (const std::int32_t pid : {0, unused}) {
        // Clears what an earlier call left behind, so that the code checked below comes from this
        // OpenProcess.
        SetLastError(0);
        EXPECT_FALSE(NativeSystem().OpenProcess(kProcessQueryInformation, false, pid)) << pid;
        EXPECT_EQ(GetLastError(), kErrorInvalidParameter) << pid;
    }
    // Process 0 cannot be opened, as just shown, yet CProcess still answers for it with a fixed
    // name and a single module.
    CProcess idle;
    idle.SetProcessID(0);
    EXPECT_EQ(idle.ModuleName(), "System Idle Process");
    EXPECT_EQ(idle.ModuleCount(), 1);
}

TEST(Win32Backend, AFullBufferIsReportedAsTooSmallWithRoomToGrow) {
    // Room for one ID: always full, as there is this process and the
    // system's own.
    std::vector<std::int32_t> ids(1);
    std::uint32_t needed = 0;
    // Windows' own EnumProcesses succeeds on a full buffer and does not say that IDs are missing.
    // Here a full buffer is a failure, and the size returned is larger than the buffer, so
    // resizing to it and asking again works.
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
    // For modules the size is exact: the second call fills the grown buffer to its last entry.
    EXPECT_EQ(needed, std::span(modules).size_bytes());
    NativeSystem().CloseHandle(self);
}

TEST(Win32Backend, ErrorTextsAndTheSystemFolderComeFromTheSystem) {
    // The wording depends on the system the test runs on, so both openings are accepted, and
    // whatever follows them is left open.
    EXPECT_TRUE(NativeSystem().FormatMessage(kErrorAccessDenied).starts_with("Access denied") ||
                NativeSystem().FormatMessage(kErrorAccessDenied).starts_with("Access is denied"))
        << NativeSystem().FormatMessage(kErrorAccessDenied);
    // Bit 29 is set in this code. Windows keeps such codes for applications, so the system has no
    // text for it.
    EXPECT_EQ(NativeSystem().FormatMessage(0x20001234), "");
    EXPECT_EQ(Lower(NativeSystem().GetSystemDirectory()), "c:\\windows\\system32");
    EXPECT_EQ(NativeSystem().PlatformId(), kPlatformNT);
}

TEST(Win32Backend, FormatBytesUsesTheSeparatorsOfTheUsersLocale) {
    const NumberFormat format = NativeSystem().UserNumberFormat();
    // 1048576 bytes are 1024 K, just enough digits for one grouping separator: "1,024 K" where
    // that is a comma. 1536 bytes are 1.5 KB, shown with two decimals.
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
    // The sv suffix keeps the null inside the third text. As a plain literal it would end there
    // and arrive as a startable "cmd.exe". Blank command lines are refused with the same
    // exception, which differs from the system_error of a program that cannot be found.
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

int main(int argc, char** argv) {
    // Checked before GoogleTest sees the arguments: a child that went on would run the whole suite
    // and launch a child of its own. The sleep has no end, so the child stays until the test
    // terminates it.
    if (argc == 2 && argv[1] == vellmark::kWaitArgument) {
        ::Sleep(INFINITE);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

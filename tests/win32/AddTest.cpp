// SPDX-License-Identifier: MIT
// Add launches a program with the show-window code for its first window
// and returns its record; a program that does not exist raises the launch
// error and changes nothing.
#include "inventory/CProcesses.h"
#include "tests/support/Await.h"
#include "tests/win32/Win32Test.h"

#include <ostream>
#include <string>
#include <system_error>

namespace vellmark::win32_testing {
namespace {

// Ends a launched helper by its ID when the test is done.
class Launched {
public:
    explicit Launched(std::int32_t pid)
        : process_(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid))) {}
    ~Launched() {
        if (process_ == nullptr)
            return;
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 20000);
        CloseHandle(process_);
    }
    Launched(const Launched&) = delete;
    Launched& operator=(const Launched&) = delete;

private:
    HANDLE process_;
};

// The window once the program has shown it and waits in its message loop.
HWND AwaitWindow(std::int32_t pid, const wchar_t* className) {
    if (const HANDLE process =
            OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(pid))) {
        WaitForInputIdle(process, 20000);
        CloseHandle(process);
    }
    HWND window = nullptr;
    (void)testing::Await(
        [&] { return (window = FindWindowOf(static_cast<DWORD>(pid), className)) != nullptr; });
    return window;
}

struct ShowCase {
    std::int32_t winStyle;
    std::int32_t launchedWith;
    bool visible;
    bool iconic;
};

void PrintTo(const ShowCase& row, std::ostream* out) {
    *out << "WinStyle " << row.winStyle;
}

class Win32Add : public WindowedTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(Win32Add, LaunchesAHelperWithTheShowWindowCodeAndGivesItsRecord) {
    const ShowCase& row = GetParam();
    CProcesses processes;
    const std::int32_t count = processes.Count();
    const std::size_t records = processes.NewEnum().size();

    std::int32_t winStyle = row.winStyle;
    const auto record = processes.Add(Utf8(HelperCommandLine(kCloses)), winStyle);
    ASSERT_NE(record, nullptr);
    const Launched launched(record->ProcessID());
    EXPECT_EQ(winStyle, row.launchedWith);
    EXPECT_TRUE(record->hProcess());
    EXPECT_EQ(processes.Count(), count);
    const auto all = processes.NewEnum();
    ASSERT_EQ(all.size(), records + 1);
    EXPECT_EQ(all.back(), record);

    const HWND window = AwaitWindow(record->ProcessID(), kClosesClass);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(IsWindowVisible(window) != FALSE, row.visible);
    EXPECT_EQ(IsIconic(window) != FALSE, row.iconic);
    // Its modules are loaded by now (the launch may return before).
    record->Refresh();
    EXPECT_EQ(record->ModuleName(), Utf8(kCloses));
}

INSTANTIATE_TEST_SUITE_P(ShowCodes, Win32Add,
                         ::testing::Values(ShowCase{0, 0, false, false},
                                           ShowCase{1, 1, true, false}, ShowCase{6, 6, true, true},
                                           ShowCase{7, 6, true, true}),
                         [](const auto& info) {
                             return "WinStyle" + std::to_string(info.param.winStyle);
                         });

TEST(Win32AddMissing, AProgramThatDoesNotExistRaisesTheErrorAndChangesNothing) {
    CProcesses processes;
    const std::int32_t count = processes.Count();
    const std::size_t records = processes.NewEnum().size();
    const std::string missing = Utf8(HelperPath(L"vellmark-no-such-program.exe"));
    EXPECT_THROW(processes.Add(missing), std::system_error);
    EXPECT_EQ(processes.Count(), count);
    EXPECT_EQ(processes.NewEnum().size(), records);
}

} // namespace
} // namespace vellmark::win32_testing

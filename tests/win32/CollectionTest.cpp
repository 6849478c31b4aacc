// SPDX-License-Identifier: MIT
// The collection on Windows lists a helper like any process: its module
// names, the executable first, full paths and memory counters.
#include "inventory/CProcesses.h"
#include "tests/win32/Win32Test.h"

#include <algorithm>
#include <gmock/gmock.h>

namespace vellmark::win32_testing {
namespace {

// Starts a waiting helper, looks it up by process ID and checks the record against facts the test
// can work out for itself. Module paths are collected in lower case, then searched for two system
// libraries, since the case of a loaded path can differ from the folder's reported spelling.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return Utf8(std::wstring_view(folder, length));
}

TEST(Win32Collection, ListsAHelperWithItsModulesTheirPathsAndItsCounters) {
    HelperProcess helper(kWaiting);
    CProcesses processes;
    const auto record = processes.Item(0, helper.Pid());
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->hProcess());
    EXPECT_EQ(record->ModuleName(), Utf8(kWaiting));
    EXPECT_EQ(record->ModuleName(1, true), Utf8(HelperPath(kWaiting)));

    // The executable, ntdll and kernel32 make three; the assertion also stops the test before the
    // loop if modules are missing.
    ASSERT_GE(record->ModuleCount(), 3);
    std::vector<std::string> libraries;
    // Module numbers start at 1, which is the executable checked above, so the libraries begin at
    // 2.
    for (std::int32_t module = 2; module <= record->ModuleCount(); ++module) {
        const std::string name = record->ModuleName(module);
        const std::string path = record->ModuleName(module, true);
        SCOPED_TRACE(path);
        EXPECT_EQ(path.substr(1, 2), ":\\");
        // Keeps the subtraction below from wrapping around.
        ASSERT_GT(path.size(), name.size());
        // For "C:\a\b.dll" and "b.dll", 10 - 5 - 1 = 4, and the rest from there is "\b.dll".
        EXPECT_EQ(path.substr(path.size() - name.size() - 1), "\\" + name);
        libraries.push_back(Lower(path));
    }
    EXPECT_THAT(libraries, ::testing::Contains(Lower(SystemFolder() + "\\kernel32.dll")));
    EXPECT_THAT(libraries, ::testing::Contains(Lower(SystemFolder() + "\\ntdll.dll")));

    const std::uintptr_t base = record->ModuleBaseAddress();
    EXPECT_NE(base, 0u);
    EXPECT_GT(record->ModuleImageSize(), 0);
    EXPECT_GE(record->ModuleEntryPoint(), base);
    // The entry point must lie inside the image, whose end address is exclusive.
    EXPECT_LT(record->ModuleEntryPoint(), base + record->ModuleImageSize());

    EXPECT_GT(record->WorkingSetSize(), 0);
    EXPECT_GE(record->PeakWorkingSetSize(), record->WorkingSetSize());
    // wine leaves the page fault count 0; Windows counts them.
    EXPECT_GE(record->PageFaultCount(), 0);
    EXPECT_GT(record->PageFileUsage(), 0);
    EXPECT_GE(record->PeakPageFileUsage(), record->PageFileUsage());
}

} // namespace
} // namespace vellmark::win32_testing

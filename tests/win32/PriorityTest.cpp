// SPDX-License-Identifier: MIT
// ProcessPriority sets and reads a helper's priority class, found by its
// ID or, with ID 0, by one of its windows.
#include "ending/MTermProc.h"
#include "platform/System.h"
#include "tests/win32/Win32Test.h"

namespace vellmark::win32_testing {
namespace {

// Changes a helper's priority class through MTermProc and checks each successful change twice: by
// the value ProcessPriority returns, and by ClassOf, which asks the system through a handle of its
// own. ClassOf gives 0 if the process cannot be opened; that is no valid class, so a failed open
// fails the comparison.
DWORD ClassOf(std::int32_t pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(pid));
    const DWORD priorityClass = process != nullptr ? ::GetPriorityClass(process) : 0;
    if (process != nullptr)
        CloseHandle(process);
    return priorityClass;
}

TEST(Win32Priority, SetsAndReadsTheClassOfAProcess) {
    HelperProcess helper(kWaiting);
    // A process usually starts in the normal class, so setting that one proves something only
    // after another, here high.
    for (const std::uint32_t priorityClass :
         {kIdlePriorityClass, kBelowNormalPriorityClass, kAboveNormalPriorityClass,
          kHighPriorityClass, kNormalPriorityClass}) {
        SCOPED_TRACE(priorityClass);
        EXPECT_EQ(MTermProc::ProcessPriority(helper.Pid(), {}, priorityClass),
                  static_cast<std::int32_t>(priorityClass));
        EXPECT_EQ(ClassOf(helper.Pid()), priorityClass);
    }
}

TEST(Win32Priority, GivesNothingForAnIdThatNamesNoProcess) {
    EXPECT_EQ(MTermProc::ProcessPriority(0x7FFFFFFC, {}, kIdlePriorityClass), 0);
}

class Win32WindowPriority : public WindowedTest {};

TEST_F(Win32WindowPriority, FindsTheProcessByItsWindowWhenTheIdIs0) {
    // Naming the class makes the constructor wait for the window, so Window() has one to find.
    HelperProcess helper(kCloses, kClosesClass);
    const WindowHandle window{reinterpret_cast<std::uintptr_t>(helper.Window(kClosesClass))};
    EXPECT_EQ(MTermProc::ProcessPriority(0, window, kBelowNormalPriorityClass),
              static_cast<std::int32_t>(kBelowNormalPriorityClass));
    EXPECT_EQ(ClassOf(helper.Pid()), kBelowNormalPriorityClass);
}

} // namespace
} // namespace vellmark::win32_testing

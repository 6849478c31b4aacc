// SPDX-License-Identifier: MIT
// Priority classes as nice values on real processes, and the real sleep.
#include "ending/MTermProc.h"
#include "platform/LastError.h"
#include "platform/System.h"
#include "tests/ending-linux/RealEnding.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace vellmark {
namespace {

using testing::NiceOf;

// A handle of the native system, closed at the end of the scope.
class Handle {
public:
    Handle(std::uint32_t access, pid_t pid)
        : value_(CurrentSystem().OpenProcess(access, false, pid)) {}
    ~Handle() {
        // An open that failed leaves value_ null, and then there is nothing to close.
        if (value_)
            CurrentSystem().CloseHandle(value_);
    }
    // A copy would close the same handle a second time.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ProcessHandle get() const { return value_; }

private:
    ProcessHandle value_;
};

bool Privileged() {
    return ::geteuid() == 0;
}

struct ClassCase {
    std::uint32_t priorityClass;
    int nice;
};

// The order runs from the highest nice value to the lowest. Without privilege a child that starts
// at 0 is taken to 19 by the first row; every later row then asks for less than 19 and must leave
// it there, so such a run checks the refusals too.
constexpr ClassCase kClasses[] = {
    {kIdlePriorityClass, 19},        {kBelowNormalPriorityClass, 10}, {kNormalPriorityClass, 0},
    {kAboveNormalPriorityClass, -5}, {kHighPriorityClass, -10},       {kRealtimePriorityClass, -20},
};

TEST(Priority, EachClassIsItsNiceValueOnEveryThread) {
    const auto child = testing::StartEndingChild(false, /*extraThreads=*/2);
    const std::string tasks = "/proc/" + std::to_string(child->Pid()) + "/task";
    for (const ClassCase& row : kClasses) {
        // Without privilege a process may only be made nicer.
        const bool allowed = Privileged() || row.nice >= NiceOf(child->Pid()).value();
        // Read before the call, because a refused change must leave this value in place.
        const int before = NiceOf(child->Pid()).value();
        const std::int32_t result = MTermProc::ProcessPriority(child->Pid(), {}, row.priorityClass);
        const int expected = allowed ? row.nice : before;
        EXPECT_EQ(NiceOf(child->Pid()), expected) << row.nice;
        if (allowed) {
            EXPECT_EQ(static_cast<std::uint32_t>(result), row.priorityClass) << row.nice;
        }
        // Linux keeps a nice value for each thread, so the main thread's alone would not show that
        // the two extra threads were changed or spared with it.
        for (const auto& task : std::filesystem::directory_iterator(tasks))
            EXPECT_EQ(NiceOf(task.path() / "stat"), expected) << task.path();
    }
}

// A nice value that no class has reads as the nearest class; halfway
// between two, as the one nearer to normal.
std::uint32_t ExpectedClass(int nice) {
    // Each bound lies midway between two neighbours of kClasses. Between 10 and 0 the middle is 5,
    // a tie that goes to normal, so below normal starts at 6. Between -10 and -20 it is -15, which
    // stays high, and -16 is the first realtime value.
    if (nice >= 15)
        return kIdlePriorityClass;
    if (nice >= 6)
        return kBelowNormalPriorityClass;
    if (nice >= -2)
        return kNormalPriorityClass;
    if (nice >= -7)
        return kAboveNormalPriorityClass;
    if (nice >= -15)
        return kHighPriorityClass;
    return kRealtimePriorityClass;
}

TEST(Priority, EveryNiceValueReadsAsTheNearestClass) {
    const auto child = testing::StartEndingChild(false);
    const Handle handle(kProcessQueryInformation, child->Pid());
    ASSERT_TRUE(handle.get());
    // Upwards, so that an unprivileged run can follow from the nice value
    // the child inherited (0, or more under `nice`).
    for (int nice = Privileged() ? -20 : NiceOf(child->Pid()).value(); nice <= 19; ++nice) {
        // Set directly rather than through a class, as only this reaches values between the
        // classes, such as 7.
        ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(child->Pid()), nice), 0);
        EXPECT_EQ(CurrentSystem().GetPriorityClass(handle.get()), ExpectedClass(nice)) << nice;
    }
}

TEST(Priority, EachServiceNeedsItsRightAndAClass) {
    const auto child = testing::StartEndingChild(false);
    const auto nice = NiceOf(child->Pid()); // the test's own, inherited
    System& system = CurrentSystem();
    const Handle queryOnly(kProcessQueryInformation, child->Pid());
    const Handle setOnly(kProcessSetInformation, child->Pid());
    ASSERT_TRUE(queryOnly.get());
    ASSERT_TRUE(setOnly.get());

    // Cleared before each call, so that the code read afterwards can't be left over from an
    // earlier failure.
    SetLastError(0);
    EXPECT_FALSE(system.SetPriorityClass(queryOnly.get(), kIdlePriorityClass));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    SetLastError(0);
    EXPECT_EQ(system.GetPriorityClass(setOnly.get()), 0u);
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    // This handle has the right to set, so the refusal must come from the value: zero, an unknown
    // number, or two classes combined.
    for (const std::uint32_t notAClass : {0u, 0x1234u, kIdlePriorityClass | kHighPriorityClass}) {
        SetLastError(0);
        EXPECT_FALSE(system.SetPriorityClass(setOnly.get(), notAClass)) << notAClass;
        EXPECT_EQ(GetLastError(), kErrorInvalidParameter) << notAClass;
    }
    // None of the refused calls may have changed the child on the way.
    EXPECT_EQ(NiceOf(child->Pid()), nice);
}

TEST(Priority, AnEndedProcessHasNone) {
    const auto child = testing::StartEndingChild(false);
    const Handle handle(kProcessQueryInformation | kProcessSetInformation, child->Pid());
    ASSERT_TRUE(handle.get());
    // The handle is opened with both rights while the child lives and kept past its end, so the
    // denials below come from the ending and not from a missing right.
    child->KillAndReap();
    System& system = CurrentSystem();
    SetLastError(0);
    EXPECT_FALSE(system.SetPriorityClass(handle.get(), kIdlePriorityClass));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    SetLastError(0);
    EXPECT_EQ(system.GetPriorityClass(handle.get()), 0u);
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

TEST(Sleep, BlocksForAtLeastTheTimeAsked) {
    const auto start = std::chrono::steady_clock::now();
    CurrentSystem().Sleep(60);
    // Only the lower bound is checked, since a busy system may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

} // namespace
} // namespace vellmark

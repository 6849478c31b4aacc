// SPDX-License-Identifier: MIT
// Thousands of processes under a low descriptor limit: handles cost no
// descriptor while they are held.
#include "inventory/CProcesses.h"
#include "platform/NativeSystem.h"
#include "tests/linux/ChildProcesses.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vellmark {
namespace {

// Starts 2000 children and only then lowers the descriptor limit to 256, so that one descriptor
// for each handle would run out long before the last child. The first test opens every child
// through the system interface and holds all the handles at once. The second lets CProcesses
// collect the processes under the same limit and looks up each child's record.
constexpr int kChildren = 2000;
constexpr rlim_t kSoftLimit = 256;

TEST(ManyChildren, HandlesToAllAtOnceUnderALowDescriptorLimit) {
    testing::ChildGroup children;
    for (int i = 0; i < kChildren; ++i)
        children.Start(VELLMARK_PAUSE_CHILD);
    System& system = NativeSystem();
    testing::ScopedDescriptorLimit limit(kSoftLimit);

    std::vector<std::int32_t> ids(1024);
    std::uint32_t needed = 0;
    if (!system.EnumProcesses(ids, needed)) {
        // needed counts bytes and an ID takes 4. The 1024 slots hold 4096 bytes, while 2000
        // children alone take 8000, so this branch is expected to run.
        ids.resize(needed / 4);
        ASSERT_TRUE(system.EnumProcesses(ids, needed));
    }
    std::vector<ProcessHandle> handles;
    for (const pid_t pid : children.Pids()) {
        ASSERT_NE(std::find(ids.begin(), ids.end(), pid), ids.end());
        const ProcessHandle handle = system.OpenProcess(kProcessAllAccess, false, pid);
        ASSERT_TRUE(handle) << pid;
        handles.push_back(handle);
    }
    // A loop of its own, so that every query is made while all the handles are still open.
    for (const ProcessHandle handle : handles) {
        ModuleHandle modules[64];
        ASSERT_TRUE(system.EnumProcessModules(handle, modules, needed));
        MemoryCounters counters;
        ASSERT_TRUE(system.GetProcessMemoryInfo(handle, counters));
        // A timeout of 0 only asks for the state; kWaitTimeout means that the child still runs.
        EXPECT_EQ(system.WaitForSingleObject(handle, 0), kWaitTimeout);
    }
    for (const ProcessHandle handle : handles)
        system.CloseHandle(handle);
}

TEST(ManyChildren, CollectionListsThemAllUnderALowDescriptorLimit) {
    testing::ChildGroup children;
    for (int i = 0; i < kChildren; ++i)
        children.Start(VELLMARK_PAUSE_CHILD);
    testing::ScopedDescriptorLimit limit(kSoftLimit);
    CProcesses processes;
    ASSERT_GE(processes.Count(), kChildren);
    for (const pid_t pid : children.Pids()) {
        ASSERT_TRUE(processes.Valid(pid)) << pid;
        const auto record = processes.Item(0, pid);
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->hProcess());
        EXPECT_GT(record->WorkingSetSize(), 0);
    }
}

} // namespace
} // namespace vellmark

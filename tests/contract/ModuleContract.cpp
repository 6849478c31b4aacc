// SPDX-License-Identifier: MIT
// The module list of a process: the executable first, module 0 naming it
// too, and the size a list that does not fit asks for.
//
// A module buffer that is too small gets what fits and needed greater than
// its size, the exact size of the whole list. The backends fail the call,
// as the process list does; PSAPI's own form succeeds all the same (the
// simulated system can script it), and callers take both: a caller that
// counts needed / 8 entries must not count more than its buffer holds. A
// retry with needed bytes succeeds unless the process loaded modules
// meanwhile.
#include "tests/contract/SeamContract.h"

namespace vellmark::contract {
namespace {

constexpr std::uint32_t kModuleSize = sizeof(ModuleHandle);

TEST_P(SeamContract, ModuleZeroAndTheFirstModuleAreTheExecutable) {
    const std::int32_t pid = world().StartWaiting();
    const auto handle = Open(kProcessQueryInformation | kProcessVmRead, pid);
    ASSERT_TRUE(*handle);
    std::vector<ModuleHandle> modules(1024);
    std::uint32_t needed = 0;
    ASSERT_TRUE(system().EnumProcessModules(handle->get(), modules, needed));
    const std::size_t count = needed / kModuleSize;
    // The executable and the system's libraries that it loads.
    ASSERT_GE(count, 2u);

    for (const ModuleHandle executable : {ModuleHandle{0}, modules[0]}) {
        SCOPED_TRACE(::testing::Message() << "module " << executable);
        EXPECT_EQ(system().GetModuleBaseName(handle->get(), executable), world().WaitingBaseName());
        EXPECT_EQ(system().GetModuleFileNameEx(handle->get(), executable), world().WaitingPath());
    }
    ModuleInfo info;
    ASSERT_TRUE(system().GetModuleInformation(handle->get(), modules[0], info));
    EXPECT_GT(info.SizeOfImage, 0u);
    if (world().ModuleHandlesAreBases()) {
        EXPECT_EQ(info.BaseOfDll, modules[0]);
    } else {
        EXPECT_LE(info.BaseOfDll, modules[0]);
        EXPECT_LT(modules[0], info.BaseOfDll + info.SizeOfImage);
    }
    for (std::size_t i = 1; i < count; ++i) {
        SCOPED_TRACE(::testing::Message() << "module " << i);
        EXPECT_NE(modules[i], modules[0]);
        EXPECT_NE(system().GetModuleFileNameEx(handle->get(), modules[i]), "");
    }
}

TEST_P(SeamContract, AModuleListThatDoesNotFitAsksForItsSize) {
    const std::int32_t pid = world().StartWaiting();
    const auto handle = Open(kProcessQueryInformation | kProcessVmRead, pid);
    ASSERT_TRUE(*handle);
    std::vector<ModuleHandle> whole(1024);
    std::uint32_t wholeSize = 0;
    ASSERT_TRUE(system().EnumProcessModules(handle->get(), whole, wholeSize));

    std::vector<ModuleHandle> one(1);
    std::uint32_t needed = 0;
    system().EnumProcessModules(handle->get(), one, needed); // either form
    EXPECT_GT(needed, kModuleSize);
    EXPECT_EQ(one[0], whole[0]);

    std::vector<ModuleHandle> retry(needed / kModuleSize);
    ASSERT_TRUE(system().EnumProcessModules(handle->get(), retry, needed));
    EXPECT_LE(needed, retry.size() * kModuleSize);
    EXPECT_EQ(retry[0], whole[0]);
}

} // namespace
} // namespace vellmark::contract

// SPDX-License-Identifier: MIT
// The fixture of the seam contract: one world per test, made by the factory
// that the test is instantiated with, and the few helpers the tests share.
#pragma once

#include "platform/LastError.h"
#include "platform/OpenedProcess.h"
#include "platform/System.h"
#include "tests/contract/SeamWorld.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vellmark::contract {

class SeamContract : public ::testing::TestWithParam<WorldFactory> {
protected:
    void SetUp() override { world_ = GetParam().make(); }
    void TearDown() override { world_.reset(); }

    SeamWorld& world() { return *world_; }
    System& system() { return world_->SystemUnderTest(); }

    // Opens pid with the access given; the handle may be 0.
    std::unique_ptr<OpenedProcess> Open(std::uint32_t access, std::int32_t pid) {
        return std::make_unique<OpenedProcess>(system(), system().OpenProcess(access, false, pid));
    }

    // The running processes in a buffer with room to spare, after the one
    // retry that the seam promises is enough.
    std::vector<std::int32_t> ListProcesses() {
        std::vector<std::int32_t> ids(256);
        std::uint32_t needed = 0;
        if (!system().EnumProcesses(ids, needed) && needed > ids.size() * sizeof(std::int32_t)) {
            ids.resize(needed / sizeof(std::int32_t));
            if (!system().EnumProcesses(ids, needed))
                return {};
        }
        ids.resize(needed / sizeof(std::int32_t));
        return ids;
    }

    // Whether the process ends within a generous time, waited for through
    // the handle given (which needs the synchronize right).
    bool EndsWithin(ProcessHandle handle, std::uint32_t milliseconds = 20000) {
        return system().WaitForSingleObject(handle, milliseconds) == kWaitObject0;
    }

private:
    std::unique_ptr<SeamWorld> world_;
};

// The window part of the contract, for the worlds that have windows.
class WindowContract : public SeamContract {
protected:
    void SetUp() override {
        SeamContract::SetUp();
        if (!world().HasWindows())
            GTEST_SKIP() << "this world has no window system";
    }
};

inline std::string WorldName(const ::testing::TestParamInfo<WorldFactory>& info) {
    return info.param.name;
}

// Instantiates every suite of the contract for the worlds given.
#define VELLMARK_SEAM_CONTRACT_FOR(prefix, ...)                                                    \
    INSTANTIATE_TEST_SUITE_P(prefix, SeamContract, ::testing::Values(__VA_ARGS__),                 \
                             ::vellmark::contract::WorldName);                                     \
    INSTANTIATE_TEST_SUITE_P(prefix, WindowContract, ::testing::Values(__VA_ARGS__),               \
                             ::vellmark::contract::WorldName)

} // namespace vellmark::contract

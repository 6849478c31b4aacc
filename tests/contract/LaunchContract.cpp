// SPDX-License-Identifier: MIT
// Launching: the ID of a program that started, or a std::system_error
// that names the program that did not. The launch returns once the new
// process exists, on Windows before its loader has run and on Linux as
// soon as it has executed the program: callers may find no modules yet.
#include "tests/contract/SeamContract.h"

#include <gmock/gmock.h>
#include <system_error>

namespace vellmark::contract {
namespace {

// Terminates a launched process through the seam when the test is done.
class Launched {
public:
    Launched(System& system, std::int32_t pid)
        : system_(system), handle_(system.OpenProcess(kProcessAllAccess, false, pid)) {}
    ~Launched() {
        if (!handle_)
            return;
        system_.TerminateProcess(handle_, 0);
        system_.WaitForSingleObject(handle_, 20000);
        system_.CloseHandle(handle_);
    }
    Launched(const Launched&) = delete;
    Launched& operator=(const Launched&) = delete;

    ProcessHandle get() const { return handle_; }

private:
    System& system_;
    ProcessHandle handle_;
};

TEST_P(SeamContract, ALaunchedProgramRunsUnderTheIdItGives) {
    const std::int32_t pid = system().LaunchProgram(world().WaitingCommandLine(), 1);
    ASSERT_GT(pid, 0);
    const Launched launched(system(), pid);
    ASSERT_TRUE(launched.get());
    EXPECT_EQ(system().WaitForSingleObject(launched.get(), 0), kWaitTimeout);
    // The launch returns once the process exists; its executable may still
    // be loading.
    std::string name;
    EXPECT_TRUE(world().Await([&] {
        name = system().GetModuleBaseName(launched.get(), 0);
        return !name.empty();
    }));
    EXPECT_EQ(name, world().WaitingBaseName());
}

TEST_P(SeamContract, AProgramThatDoesNotStartRaisesASystemErrorNamingIt) {
    const std::string missing = world().MissingCommandLine();
    try {
        system().LaunchProgram(missing, 1);
        ADD_FAILURE() << "the launch did not fail";
    } catch (const std::system_error& error) {
        EXPECT_NE(error.code().value(), 0);
        EXPECT_THAT(error.what(), ::testing::HasSubstr(missing));
    }
}

} // namespace
} // namespace vellmark::contract

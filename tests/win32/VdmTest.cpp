// SPDX-License-Identifier: MIT
// No helper is a virtual DOS machine, whatever the system's VDM debugging
// library answers (wine has one of its own).
#include "ending/MTermProc.h"
#include "inventory/CProcess.h"
#include "tests/win32/Win32Test.h"

#include <memory>
#include <vector>

namespace vellmark::win32_testing {
namespace {

void ExpectNoVdm(std::int32_t pid) {
    SCOPED_TRACE(pid);
    EXPECT_FALSE(MTermProc::IsWowVdm(pid));
    EXPECT_FALSE(MTermProc::IsDosVdm(pid));
    CProcess record;
    record.SetProcessID(pid);
    EXPECT_EQ(record.VDM(), 0);
}

TEST(Win32Vdm, AConsoleHelperAndTheTestItselfAreNoVdm) {
    HelperProcess helper(kWaiting);
    ExpectNoVdm(helper.Pid());
    ExpectNoVdm(static_cast<std::int32_t>(GetCurrentProcessId()));
}

class Win32WindowedVdm : public WindowedTest {};

TEST_F(Win32WindowedVdm, NoWindowHelperIsAVdm) {
    std::vector<std::unique_ptr<HelperProcess>> helpers;
    helpers.push_back(std::make_unique<HelperProcess>(kCloses, kClosesClass));
    helpers.push_back(std::make_unique<HelperProcess>(kIgnores, kIgnoresClass));
    helpers.push_back(std::make_unique<HelperProcess>(kOwned, kOwnedClass));
    helpers.push_back(std::make_unique<HelperProcess>(kHidden, kHiddenClass));
    for (const auto& helper : helpers)
        ExpectNoVdm(helper->Pid());
}

} // namespace
} // namespace vellmark::win32_testing

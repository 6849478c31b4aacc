// SPDX-License-Identifier: MIT
// Tests of real Win32 behaviour: the native system installed, helper
// programs of the tests' own, and a skip where windows are needed but no
// display is there.
#pragma once

#include "tests/win32/HelperProcess.h"

#include <gtest/gtest.h>

namespace vellmark::win32_testing {

class WindowedTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HasDisplay())
            GTEST_SKIP() << "no display: wine makes windows only with DISPLAY set to an X server";
    }
};

} // namespace vellmark::win32_testing

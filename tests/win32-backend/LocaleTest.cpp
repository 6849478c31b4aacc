// SPDX-License-Identifier: MIT
// Run with a German user locale (the build sets LC_ALL for wine): the
// separators are the locale's, as Windows reports them.
#include "inventory/CProcess.h"
#include "platform/NativeSystem.h"

#include <gtest/gtest.h>

namespace vellmark {
namespace {

TEST(Win32Locale, FormatBytesFollowsAGermanUserLocale) {
    const NumberFormat format = NativeSystem().UserNumberFormat();
    EXPECT_EQ(format.grouping, ".");
    EXPECT_EQ(format.decimal, ",");
    EXPECT_EQ(CProcess::FormatBytes(2'147'483'647), "2.097.151 K");
    EXPECT_EQ(CProcess::FormatBytesEx(1'536, true), "1,50KB (1.536 bytes)");
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// Run with a German user locale (the build sets LC_ALL for wine): the
// separators are the locale's, as Windows reports them.
#include "inventory/CProcess.h"
#include "platform/NativeSystem.h"
#include "tests/win32-ui/RunAgain.h"
#include "tests/win32-ui/ScopedSettings.h"

#include <gtest/gtest.h>

namespace vellmark {
namespace {

using win32_ui_test::EnvironmentVariable;
using win32_ui_test::RunThisProgramAgain;
using win32_ui_test::ScopedEnvironmentVariable;

// Wine keeps the user's number format in the prefix's registry, under the
// name of its locale, and writes it anew when a program starts under a
// locale other than the one named. Two programs that start at once under
// different locales can leave one's values under the other's name, which
// then stand until a program of a third locale starts. So the format is
// read in a child started once the name is gone: it writes every value of
// its own locale.
constexpr wchar_t kChildVariable[] = L"VELLMARK_LOCALE_CHILD";

void ForgetTheLocaleName() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International", 0, KEY_SET_VALUE,
                        &key) != ERROR_SUCCESS)
        return;
    ::RegDeleteValueW(key, L"LocaleName");
    ::RegCloseKey(key);
}

TEST(Win32Locale, FormatBytesFollowsAGermanUserLocale) {
    if (!EnvironmentVariable(kChildVariable)) {
        ForgetTheLocaleName();
        const ScopedEnvironmentVariable child(kChildVariable, L"1");
        EXPECT_EQ(RunThisProgramAgain(L"--gtest_filter=Win32Locale.*"), 0u);
        return;
    }
    const NumberFormat format = NativeSystem().UserNumberFormat();
    EXPECT_EQ(format.grouping, ".");
    EXPECT_EQ(format.decimal, ",");
    EXPECT_EQ(CProcess::FormatBytes(2'147'483'647), "2.097.151 K");
    EXPECT_EQ(CProcess::FormatBytesEx(1'536, true), "1,50KB (1.536 bytes)");
}

} // namespace
} // namespace vellmark

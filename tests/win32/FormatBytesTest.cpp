// SPDX-License-Identifier: MIT
// Byte counts take the separators of the user's locale as Windows itself
// reports them (the backend's locale tests change the locale).
#include "inventory/CProcess.h"
#include "tests/win32/Win32Test.h"

namespace vellmark::win32_testing {
namespace {

std::string LocaleText(LCTYPE type) {
    wchar_t text[16] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, 16);
    return Utf8(std::wstring_view(text, length > 0 ? static_cast<std::size_t>(length - 1) : 0));
}

TEST(Win32FormatBytes, FollowsTheUsersSeparators) {
    const std::string grouping = LocaleText(LOCALE_STHOUSAND);
    const std::string decimal = LocaleText(LOCALE_SDECIMAL);

    EXPECT_EQ(CProcess::FormatBytes(1'234'567LL * 1024),
              "1" + grouping + "234" + grouping + "567 K");
    EXPECT_EQ(CProcess::FormatBytesEx(1536, true),
              "1" + decimal + "50KB (1" + grouping + "536 bytes)");
}

} // namespace
} // namespace vellmark::win32_testing

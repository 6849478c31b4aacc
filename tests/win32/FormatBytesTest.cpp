// Byte counts take the separators of the user's locale as Windows reports
// them. The suite runs once more with a German locale (LC_ALL, which wine
// takes for the user's), where the two separators trade places.
#include "inventory/CProcess.h"
#include "tests/win32/Win32Test.h"

#include <cstdlib>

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
    // The separators that the run set up, grouping then decimal.
    if (const char* expected = std::getenv("VELLMARK_EXPECT_SEPARATORS"))
        ASSERT_EQ(grouping + decimal, expected);

    EXPECT_EQ(CProcess::FormatBytes(1'234'567LL * 1024),
              "1" + grouping + "234" + grouping + "567 K");
    EXPECT_EQ(CProcess::FormatBytesEx(1536, true),
              "1" + decimal + "50KB (1" + grouping + "536 bytes)");
}

} // namespace
} // namespace vellmark::win32_testing

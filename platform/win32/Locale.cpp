// SPDX-License-Identifier: MIT
// The user's number separators and the user's order of text, from the
// user's locale.
#include "platform/win32/WideText.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/WindowsApi.h"

#include <iterator>
#include <optional>

namespace vellmark::win32_backend {

namespace {

// A separator of the user's locale; nothing when the system has none.
std::optional<std::string> LocaleText(LCTYPE type) {
    wchar_t buffer[16] = {};
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer,
                                         static_cast<int>(std::size(buffer)));
    if (length <= 0)
        return std::nullopt;
    // The length counts the closing NUL.
    return Utf8FromWide({buffer, static_cast<std::size_t>(length - 1)});
}

} // namespace

int Win32System::CompareStringEx(std::string_view a, std::string_view b) {
    const std::wstring wideA = WideFromUtf8(a);
    const std::wstring wideB = WideFromUtf8(b);
    const int lengthA = static_cast<int>(wideA.size());
    const int lengthB = static_cast<int>(wideB.size());
    int result = ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, wideA.data(), lengthA,
                                   wideB.data(), lengthB, nullptr, nullptr, 0);
    if (result == 0)
        result = ::CompareStringOrdinal(wideA.data(), lengthA, wideB.data(), lengthB, TRUE);
    return result == 0 ? 0 : result - CSTR_EQUAL;
}

NumberFormat Win32System::UserNumberFormat() {
    NumberFormat format;
    if (auto grouping = LocaleText(LOCALE_STHOUSAND))
        format.grouping = std::move(*grouping);
    if (auto decimal = LocaleText(LOCALE_SDECIMAL); decimal && !decimal->empty())
        format.decimal = std::move(*decimal);
    return format;
}

} // namespace vellmark::win32_backend

// SPDX-License-Identifier: MIT
// The user's number separators, from the user's locale.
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

NumberFormat Win32System::UserNumberFormat() {
    NumberFormat format;
    if (auto grouping = LocaleText(LOCALE_STHOUSAND))
        format.grouping = std::move(*grouping);
    if (auto decimal = LocaleText(LOCALE_SDECIMAL); decimal && !decimal->empty())
        format.decimal = std::move(*decimal);
    return format;
}

} // namespace vellmark::win32_backend

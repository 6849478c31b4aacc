// SPDX-License-Identifier: MIT
#include "platform/win32/WideText.h"

#include "platform/win32/WindowsApi.h"

#include <limits>

namespace vellmark::win32_backend {

namespace {

// The conversions take int lengths; longer texts are cut, never overrun.
int LengthOf(std::size_t size) {
    // A size of 3,000,000,000 becomes 2,147,483,647; a plain cast could make it negative.
    return static_cast<int>(
        std::min<std::size_t>(size, static_cast<std::size_t>(std::numeric_limits<int>::max())));
}

std::wstring WideFrom(UINT codePage, std::string_view text) {
    // The Windows call treats a length of 0 as an error.
    if (text.empty())
        return {};
    const int length = LengthOf(text.size());
    // The first call measures, the second fills. Flags of 0 let invalid UTF-8 be replaced rather
    // than refused, and with an explicit length no terminator is added.
    const int wideLength = ::MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), wideLength);
    return wide;
}

} // namespace

std::wstring WideFromUtf8(std::string_view text) {
    return WideFrom(CP_UTF8, text);
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty())
        return {};
    const int length = LengthOf(text.size());
    // Counted in bytes: the single UTF-16 unit of é needs 2. With CP_UTF8 the last two arguments
    // must be null, or the call fails.
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string Utf8FromAnsi(std::string_view text) {
    // Windows converts code pages only to and from UTF-16, hence the two steps.
    return Utf8FromWide(WideFrom(CP_ACP, text));
}

} // namespace vellmark::win32_backend

// SPDX-License-Identifier: MIT
// Text at the seam is UTF-8; the wide Windows calls take and give UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace vellmark::win32_backend {

// Invalid UTF-8 becomes U+FFFD; a NUL stays a NUL.
std::wstring WideFromUtf8(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);
// Text in the system's ANSI code page (the 16-bit task services give it).
std::string Utf8FromAnsi(std::string_view text);

} // namespace vellmark::win32_backend

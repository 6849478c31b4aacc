// SPDX-License-Identifier: MIT
#include "platform/linux/UserCollation.h"

#include "platform/Text.h"

#include <string>
#include <wchar.h>
#include <wctype.h>

namespace vellmark::linux_backend {

namespace {

constexpr locale_t kNoLocale = static_cast<locale_t>(0);

// The text as wide characters with case folded, in the locale's case rules.
std::wstring Folded(std::string_view text, locale_t locale) {
    std::wstring folded;
    folded.reserve(text.size());
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = Utf8SequenceAt(text, codePoint);
        if (length == 0 || codePoint == 0)
            codePoint = 0xFFFD; // a NUL would end the text for the comparison
        folded.push_back(
            static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(codePoint), locale)));
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return folded;
}

} // namespace

UserCollation::UserCollation() {
    locale_ = ::newlocale(LC_COLLATE_MASK, "", kNoLocale);
    if (locale_ == kNoLocale)
        locale_ = ::newlocale(LC_COLLATE_MASK, "C", kNoLocale);
    // Case rules for every script, whatever the user's LC_CTYPE: those of
    // C.UTF-8 where the machine has it, else the user's own.
    for (const char* ctype : {"C.UTF-8", ""}) {
        if (locale_ == kNoLocale)
            break;
        if (const locale_t withCase = ::newlocale(LC_CTYPE_MASK, ctype, locale_);
            withCase != kNoLocale) {
            locale_ = withCase;
            break;
        }
    }
}

UserCollation::~UserCollation() {
    if (locale_ != kNoLocale)
        ::freelocale(locale_);
}

int UserCollation::Compare(std::string_view a, std::string_view b) const {
    if (locale_ == kNoLocale)
        return a.compare(b);
    const std::wstring foldedA = Folded(a, locale_);
    const std::wstring foldedB = Folded(b, locale_);
    return ::wcscoll_l(foldedA.c_str(), foldedB.c_str(), locale_);
}

} // namespace vellmark::linux_backend

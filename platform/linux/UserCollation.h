// SPDX-License-Identifier: MIT
// The order of text in the user's language: the C library's collation of
// the locale that the environment names for LC_COLLATE (LC_ALL,
// LC_COLLATE, LANG), on text whose case is folded first.
#pragma once

#include <locale.h>
#include <string_view>

namespace vellmark::linux_backend {

class UserCollation {
public:
    // Reads the locale now; one missing on the machine gives the C
    // locale's order (by code point).
    UserCollation();
    ~UserCollation();
    UserCollation(const UserCollation&) = delete;
    UserCollation& operator=(const UserCollation&) = delete;

    // Negative, zero or positive as a sorts before, with or after b;
    // bytes that are not UTF-8 count as U+FFFD.
    int Compare(std::string_view a, std::string_view b) const;

private:
    locale_t locale_;
};

} // namespace vellmark::linux_backend

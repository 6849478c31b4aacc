// SPDX-License-Identifier: MIT
// The process list sorts names as the user's language does, case ignored,
// on the native system under the locale that the test's LC_ALL names (the
// build runs it once under each locale of the table).
#include "FakeReportList.h"
#include "ui/ProcessList.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

namespace vellmark {
namespace {

using Names = std::vector<std::string>;

// "Äpfel", "Übung" and "übung" in UTF-8.
const std::string kApfel = std::string("\xC3\x84") + "pfel";
const std::string kUbung = std::string("\xC3\x9C") + "bung";
const std::string kSmallUbung = std::string("\xC3\xBC") + "bung";

const Names kGiven{"apple", kApfel, "Banana", "zeta", kUbung};
// German and English put the umlauts with their base letters; Swedish puts
// Ä after Z and takes Ü for a Y.
const std::map<std::string, Names> kOrderByLocale{
    {"de_DE.UTF-8", {kApfel, "apple", "Banana", kUbung, "zeta"}},
    {"en_US.UTF-8", {kApfel, "apple", "Banana", kUbung, "zeta"}},
    {"sv_SE.UTF-8", {"apple", "Banana", kUbung, "zeta", kApfel}},
};

TEST(UserOrder, NamesSortAsTheUsersLanguageSortsThemCaseIgnored) {
    const char* locale = std::getenv("LC_ALL");
    ASSERT_NE(locale, nullptr) << "run under one of the table's locales";
    const auto expected = kOrderByLocale.find(locale);
    ASSERT_NE(expected, kOrderByLocale.end()) << locale;

    for (const SortOrder order : {SortOrder::Ascending, SortOrder::Descending}) {
        testing::FakeReportList rows;
        ProcessList list(rows);
        list.SetOrder(order);
        list.SetSorted(true);
        int key = 0;
        for (const auto& name : kGiven)
            list.Add("k" + std::to_string(++key), name);
        const Names ascending = expected->second;
        EXPECT_EQ(rows.Names(), order == SortOrder::Ascending
                                    ? ascending
                                    : Names(ascending.rbegin(), ascending.rend()))
            << locale;
    }
    // Names that differ only in case are ties, kept in the order they came.
    testing::FakeReportList rows;
    ProcessList list(rows);
    list.SetSorted(true);
    const std::string capitalUbung = std::string("\xC3\x9C") + "BUNG";
    for (const std::string& name :
         {kSmallUbung, std::string("APPLE"), capitalUbung, std::string("apple")})
        list.Add(name, name);
    EXPECT_EQ(rows.Names(), (Names{"APPLE", "apple", kSmallUbung, capitalUbung})) << locale;
}

} // namespace
} // namespace vellmark

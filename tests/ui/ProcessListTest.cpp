// SPDX-License-Identifier: MIT
// The order of the process list's rows, judged by the names that come out
// rather than by the comparison that put them there.
#include "ui/ProcessList.h"

#include "FakeReportList.h"
#include "tests/unit/SimFixture.h"
#include "ui/RowOrder.h"

#include <gtest/gtest.h>

namespace vellmark {
namespace {

using testing::FakeReportList;
using Names = std::vector<std::string>;

struct OrderCase {
    Names given;
    Names ascending;
};

// In the simulated system's order (case folded, then by code point); the
// names of a case are all different, so the descending order is the
// ascending one reversed.
const OrderCase kOrderCases[] = {
    {{"apple", "Banana", "cherry", "Zulu"}, {"apple", "Banana", "cherry", "Zulu"}},
    {{"zsh", "Xorg", "bash"}, {"bash", "Xorg", "zsh"}},
    {{"b.exe", "a.exe", "", "_x"}, {"", "_x", "a.exe", "b.exe"}},
    {{"\xC3\xA9mile", "Zed",
      "\xC3\xA1"
      "bc"},
     {"Zed",
      "\xC3\xA1"
      "bc",
      "\xC3\xA9mile"}},
    {{"\xD1\x8F\xD0\xB1", "\xD0\x91\xD0\xB0", "\xD0\x92\xD0\xB3"},
     {"\xD0\x91\xD0\xB0", "\xD0\x92\xD0\xB3", "\xD1\x8F\xD0\xB1"}},
    // Bytes that are not UTF-8 sort after every character, by their value.
    {{"\xFF", "\xC3", "a\x80", "a"}, {"a", "a\x80", "\xC3", "\xFF"}},
};

// The rows' order is the current system's: here the simulated one.
class ProcessListOrder : public SimTest {};

Names Reversed(Names names) {
    return Names(names.rbegin(), names.rend());
}

void AddAll(ProcessList& list, const Names& names) {
    int key = 0;
    for (const auto& name : names)
        ASSERT_NE(list.Add("k" + std::to_string(++key), name), nullptr) << name;
}

TEST_F(ProcessListOrder, RowsAddedWhileSortedGoInTheirPlaceInEitherDirection) {
    for (const auto& c : kOrderCases) {
        for (const SortOrder order : {SortOrder::Ascending, SortOrder::Descending}) {
            FakeReportList rows;
            ProcessList list(rows);
            list.SetOrder(order);
            list.SetSorted(true);
            AddAll(list, c.given);
            EXPECT_EQ(rows.Names(),
                      order == SortOrder::Ascending ? c.ascending : Reversed(c.ascending))
                << c.given.front();
        }
    }
}

TEST_F(ProcessListOrder, TurningSortingOnSortsTheRowsThereInEitherDirection) {
    for (const auto& c : kOrderCases) {
        for (const SortOrder order : {SortOrder::Ascending, SortOrder::Descending}) {
            FakeReportList rows;
            ProcessList list(rows);
            AddAll(list, c.given);
            EXPECT_EQ(rows.Names(), c.given) << "unsorted rows go last";
            list.SetOrder(order);
            list.SetSorted(true);
            EXPECT_EQ(rows.Names(),
                      order == SortOrder::Ascending ? c.ascending : Reversed(c.ascending))
                << c.given.front();
        }
    }
}

std::vector<std::string> Keys(FakeReportList& rows) {
    std::vector<std::string> keys;
    for (int i = 1; i <= rows.Count(); ++i)
        keys.push_back(rows.Row(i)->Key());
    return keys;
}

// Rows of one name, or of names that differ only in case, keep the order
// in which they came, both when added in place and when sorted, in either
// direction.
TEST_F(ProcessListOrder, EqualNamesKeepTheirOrder) {
    const Names given{"sh", "init", "SH", "sh", "Init"};
    for (const bool sortAfter : {false, true}) {
        for (const SortOrder order : {SortOrder::Ascending, SortOrder::Descending}) {
            FakeReportList rows;
            ProcessList list(rows);
            list.SetOrder(order);
            list.SetSorted(!sortAfter);
            AddAll(list, given);
            if (sortAfter)
                list.SetSorted(true);
            const std::vector<std::string> inits{"k2", "k5"};
            const std::vector<std::string> shells{"k1", "k3", "k4"};
            std::vector<std::string> expected = order == SortOrder::Ascending ? inits : shells;
            const auto& second = order == SortOrder::Ascending ? shells : inits;
            expected.insert(expected.end(), second.begin(), second.end());
            EXPECT_EQ(Keys(rows), expected) << sortAfter;
        }
    }
}

// Rows added together end up where they would have had they been added one
// by one, in either direction and unsorted, and rows that share a place go
// in with one insertion.
TEST_F(ProcessListOrder, RowsAddedTogetherGoWhereTheyWouldOneByOne) {
    std::vector<Names> cases;
    for (const auto& c : kOrderCases)
        cases.push_back(c.given);
    cases.push_back({"sh", "init", "sh", "sh", "init", "bash", "sh", "zsh"});
    // Names that differ in case only sort as equal: ties in their order.
    cases.push_back({"zsh", "x", "sh", "a", "b", "SH", "sh", "SH", "init", "INIT", "init"});
    for (const Names& given : cases) {
        for (const bool sorted : {true, false}) {
            for (const SortOrder order : {SortOrder::Ascending, SortOrder::Descending}) {
                SCOPED_TRACE(given.front() + (sorted ? " sorted" : " unsorted"));
                FakeReportList oneByOne;
                FakeReportList together;
                ProcessList reference(oneByOne);
                ProcessList list(together);
                for (ProcessList* each : {&reference, &list}) {
                    each->SetOrder(order);
                    each->SetSorted(sorted);
                }
                AddAll(reference, given);
                const std::size_t there = given.size() / 2;
                std::vector<NewRow> rows;
                for (std::size_t i = 0; i < given.size(); ++i) {
                    const std::string key = "k" + std::to_string(i + 1);
                    if (i < there) {
                        ASSERT_NE(list.Add(key, given[i]), nullptr);
                        continue;
                    }
                    rows.push_back({key, {given[i], std::to_string(i), "", ""}, "t"});
                }
                rows.push_back({"k1", {"taken", "", "", ""}, ""});
                const std::vector<ListRow*> added = list.AddRows(rows);

                EXPECT_EQ(Keys(together), Keys(oneByOne));
                ASSERT_EQ(added.size(), rows.size());
                EXPECT_EQ(added.back(), nullptr) << "a taken key";
                for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
                    ASSERT_NE(added[k], nullptr);
                    EXPECT_EQ(added[k]->Key(), rows[k].key);
                    EXPECT_EQ(added[k]->Cell(kPidColumn), rows[k].cells[1]);
                    EXPECT_EQ(added[k]->Tag(), "t");
                }
                if (!sorted) {
                    EXPECT_EQ(together.insertions, 1);
                }
            }
        }
    }
}

TEST_F(ProcessListOrder, RowsOfOnePlaceGoInWithOneInsertion) {
    FakeReportList rows;
    ProcessList list(rows);
    list.SetSorted(true);
    AddAll(list, {"b", "d"});
    std::vector<NewRow> batch;
    for (const char* name : {"e", "a", "c", "A", "d"})
        batch.push_back({std::string("n") + name, {name, "", "", ""}, ""});
    list.AddRows(batch);
    EXPECT_EQ(rows.Names(), (Names{"a", "A", "b", "c", "d", "d", "e"}));
    EXPECT_EQ(rows.insertions, 3) << "before b, before d, and last";
}

TEST_F(ProcessListOrder, AKeyIsTakenOnce) {
    FakeReportList rows;
    ProcessList list(rows);
    ASSERT_NE(list.Add("h1", "a"), nullptr);
    EXPECT_EQ(list.Add("h1", "b"), nullptr);
    EXPECT_EQ(rows.Names(), Names{"a"});
}

// A renamed row moves to its place while the list is sorted, and stays
// put, selection and all, while it is not.
TEST_F(ProcessListOrder, ARenamedRowMovesToItsPlaceOnlyWhileSorted) {
    FakeReportList rows;
    ProcessList list(rows);
    list.SetSorted(true);
    AddAll(list, {"b", "d", "f", "h"});
    auto* row = rows.FakeByKey("k1");
    row->selected = true;
    list.SetImageName(*row, "g");
    EXPECT_EQ(rows.Names(), (Names{"d", "f", "g", "h"}));
    EXPECT_EQ(rows.SelectedRow(), row);
    list.SetImageName(*row, "a");
    EXPECT_EQ(rows.Names(), (Names{"a", "d", "f", "h"}));
    const int reorders = rows.reorders;
    list.SetImageName(*row, "c");
    EXPECT_EQ(rows.reorders, reorders) << "a name that keeps the row's place moves nothing";

    list.SetSorted(false);
    list.SetImageName(*row, "z");
    EXPECT_EQ(rows.Names(), (Names{"z", "d", "f", "h"}));
    const ListRow* added = list.Add("k9", "e");
    EXPECT_EQ(added, rows.Row(5)) << "added last";
}

// Many rows renamed in one pass (a build running programs by the hundred)
// move in one reorder, not one each: the others keep their order, each
// renamed row goes after the rows of its name, renamed ones in turn.
TEST_F(ProcessListOrder, RowsRenamedTogetherMoveInOneReorder) {
    FakeReportList rows;
    ProcessList list(rows);
    list.SetSorted(true);
    AddAll(list, {"b", "d", "f", "h", "j"});
    auto* const b = rows.FakeByKey("k1");
    auto* const h = rows.FakeByKey("k4");
    auto* const j = rows.FakeByKey("k5");
    h->selected = true;
    const int reorders = rows.reorders;
    const ProcessList::Rename renames[] = {{b, "i"}, {h, "a"}, {j, "d"}};
    list.SetImageNames(renames);
    EXPECT_EQ(rows.Names(), (Names{"a", "d", "d", "f", "i"}));
    EXPECT_EQ(rows.Row(1), h);
    EXPECT_EQ(rows.Row(2), rows.FakeByKey("k2")) << "after the row already of that name";
    EXPECT_EQ(rows.Row(3), j);
    EXPECT_EQ(rows.Row(5), b);
    EXPECT_EQ(rows.reorders, reorders + 1);
    EXPECT_EQ(rows.SelectedRow(), h);
}

} // namespace
} // namespace vellmark

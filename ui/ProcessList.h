// SPDX-License-Identifier: MIT
// The process list's rows in their order: a report list that the window
// keeps sorted by image name for as long as it is asked to, in either
// direction. Rows that sort equal keep the order in which they came.
#pragma once

#include "ui/ReportList.h"
#include "ui/RowOrder.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark {

class ProcessList {
public:
    explicit ProcessList(ReportList& list) : list_(list) {}

    ReportList& Rows() { return list_; }

    SortOrder Order() const { return order_; }
    void SetOrder(SortOrder order) { order_ = order; }
    bool Sorted() const { return sorted_; }
    // Turning sorting on sorts the rows now; while it is on, rows are added
    // in their place and a row whose name changes moves to its place.
    void SetSorted(bool sorted);

    // Adds a row under a key: in its sorted place while sorted, else
    // last. Null when the key is taken.
    ListRow* Add(std::string_view key, std::string_view text);
    // Adds rows with their cells, each where Add would put it had they
    // been added one by one in their order, in as few insertions as their
    // places allow. The result holds each one's row (null where its key
    // was taken), in their order.
    std::vector<ListRow*> AddRows(std::vector<NewRow> rows);
    // Writes a row's image name, moving the row to its place while sorted.
    void SetImageName(ListRow& row, std::string_view name);
    // The same for many rows at once, in one reorder of the list: the rows
    // not renamed keep their order, and each renamed row goes after the
    // rows that sort before or with it, renamed rows of one name in their
    // given order. Rows are given once each.
    struct Rename {
        ListRow* row = nullptr;
        std::string name;
    };
    void SetImageNames(std::span<const Rename> renames);

private:
    // Where a row of this text goes: after the rows that sort before or
    // with it.
    int InsertionPosition(std::string_view text);
    // For each row, the rank of its name in the list's order: rows whose
    // names sort as equal have one rank.
    std::vector<std::size_t> NameRanks(std::span<const NewRow> rows) const;
    bool GoesBefore(std::string_view a, std::string_view b) const;
    void SortNow();

    ReportList& list_;
    SortOrder order_ = SortOrder::Ascending;
    bool sorted_ = false;
};

} // namespace vellmark

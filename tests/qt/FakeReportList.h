// A list view in memory for the list refresh: rows in order, keys, a
// selection, and a count of every cell write.
#pragma once

#include "ui/ReportList.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vellmark::testing {

// Rows stay in the order they were added, and each counts its SetCell calls in the one counter of
// the list that made it, so a test can read what a refresh wrote. Positions and columns count from
// 1. The list owns its rows: a pointer it hands out is good until that row is removed.
class FakeRow : public ListRow {
public:
    FakeRow(std::string key, std::string_view text, int& writes)
        : key_(std::move(key)), writes_(writes) {
        // Set directly, not through SetCell, so a new row's first text does not count as a write.
        cells_[0] = text;
    }
    std::string Cell(int column) const override {
        // Column 4 is cells_[3]; column 0 or 5 makes at() throw std::out_of_range.
        return cells_.at(static_cast<std::size_t>(column - 1));
    }
    void SetCell(int column, std::string_view text) override {
        // Counts even when the text stays the same.
        ++writes_;
        cells_.at(static_cast<std::size_t>(column - 1)) = text;
    }
    const std::string& Tag() const override { return tag_; }
    void SetTag(std::string_view tag) override { tag_ = tag; }
    bool IsSelected() const override { return selected; }
    const std::string& Key() const override { return key_; }

    bool selected = false;

private:
    std::string key_;
    std::string tag_;
    std::array<std::string, 4> cells_;
    int& writes_;
};

class FakeReportList : public ReportList {
public:
    int Count() const override { return static_cast<int>(rows_.size()); }
    ListRow* Row(int position) override { return Fake(position); }
    ListRow* RowByKey(std::string_view key) override {
        const auto found = std::find_if(rows_.begin(), rows_.end(),
                                        [&](const auto& row) { return row->Key() == key; });
        return found == rows_.end() ? nullptr : found->get();
    }
    ListRow* Add(std::string_view key, std::string_view text) override {
        // A key already present adds nothing and gives null, which keeps keys unique.
        if (RowByKey(key) != nullptr)
            return nullptr;
        rows_.push_back(std::make_unique<FakeRow>(std::string(key), text, writes));
        return rows_.back().get();
    }
    void Remove(int position) override { rows_.erase(rows_.begin() + (position - 1)); }
    ListRow* SelectedRow() override {
        for (auto& row : rows_)
            if (row->selected)
                return row.get();
        return nullptr;
    }
    void ClearSelection() override {
        for (auto& row : rows_)
            row->selected = false;
    }

    FakeRow* Fake(int position) {
        return position >= 1 && position <= Count()
                   ? rows_[static_cast<std::size_t>(position - 1)].get()
                   : nullptr;
    }
    FakeRow* FakeByKey(std::string_view key) { return static_cast<FakeRow*>(RowByKey(key)); }

    int writes = 0;

private:
    // Held by pointer, so a row keeps its address when the vector grows or closes a gap.
    std::vector<std::unique_ptr<FakeRow>> rows_;
};

} // namespace vellmark::testing

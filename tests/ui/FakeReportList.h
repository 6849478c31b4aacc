// SPDX-License-Identifier: MIT
// A list view in memory: rows in the order the window code puts them,
// keys, a selection, columns with widths in twips, and a count of every
// cell write.
#pragma once

#include "ui/ReportList.h"
#include "ui/RowCells.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellmark::testing {

// Takes the place of a real list view, so that code written for ReportList can run without a
// window and a test can read back what it did. The list owns its rows through pointers, so a
// ListRow* it hands out stays good while other rows are inserted or reordered, until its own row
// is removed. Each row counts its writes in the list's counter and so must not outlive the list.
// Rows and columns are numbered from 1 at the interface and from 0 in the vectors.
class FakeRow : public ListRow {
public:
    // The first text goes straight into cells_ and does not count as a write.
    FakeRow(std::string key, std::string_view text, int& writes)
        : key_(std::move(key)), cells_(text), writes_(writes) {}
    const std::string& Cell(int column) const override { return cells_.Get(column); }
    void SetCell(int column, std::string_view text) override {
        if (cells_.Set(column, text))
            ++writes_;
    }
    const std::string& Tag() const override { return tag_; }
    void SetTag(std::string_view tag) override { tag_ = tag; }
    bool IsSelected() const override { return selected; }
    const std::string& Key() const override { return key_; }

    bool selected = false;

private:
    std::string key_;
    std::string tag_;
    RowCells cells_;
    int& writes_;
};

struct FakeColumn {
    std::string header;
    ColumnAlignment alignment;
    // Empty until a width is given, which a test can tell from a width of 0; ColumnWidth returns 0
    // for both.
    std::optional<double> width;
};

class FakeReportList : public ReportList {
public:
    // Text widths: kTwipsPerCharacter a character, and a margin.
    static constexpr double kTwipsPerCharacter = 100;
    static constexpr double kHeaderMargin = 200;
    static constexpr double kCellMargin = 150;

    void AddColumn(std::string_view header, ColumnAlignment alignment,
                   std::optional<double> widthTwips) override {
        columns.push_back({std::string(header), alignment, widthTwips});
    }
    void SetColumnWidth(int column, double twips) override {
        if (column >= 1 && column <= static_cast<int>(columns.size()))
            columns[static_cast<std::size_t>(column - 1)].width = twips;
    }
    // A column whose width was never given reads as 0.
    double ColumnWidth(int column) const override {
        if (column < 1 || column > static_cast<int>(columns.size()))
            return 0;
        return columns[static_cast<std::size_t>(column - 1)].width.value_or(0);
    }
    // The header "Name" measures 4 * 100 + 200 = 600 and a cell with that text 550, so the two can
    // be told apart.
    double HeaderTextWidth(std::string_view text) const override {
        return static_cast<double>(text.size()) * kTwipsPerCharacter + kHeaderMargin;
    }
    double CellTextWidth(std::string_view text) const override {
        return static_cast<double>(text.size()) * kTwipsPerCharacter + kCellMargin;
    }

    int Count() const override { return static_cast<int>(rows_.size()); }
    ListRow* Row(int position) override { return Fake(position); }
    ListRow* RowByKey(std::string_view key) override {
        const auto found = std::find_if(rows_.begin(), rows_.end(),
                                        [&](const auto& row) { return row->Key() == key; });
        return found == rows_.end() ? nullptr : found->get();
    }
    // With three rows, positions 1 to 4 are accepted and 4 appends. Another position, or a key
    // already present, gives null and changes nothing, which keeps keys unique for RowByKey.
    ListRow* Insert(int position, std::string_view key, std::string_view text) override {
        if (position < 1 || position > Count() + 1 || RowByKey(key) != nullptr)
            return nullptr;
        const auto at = rows_.insert(rows_.begin() + (position - 1),
                                     std::make_unique<FakeRow>(std::string(key), text, writes));
        return at->get();
    }
    std::vector<ListRow*> InsertRows(int position, std::span<const NewRow> rows) override {
        // A batch counts once, however many rows it holds; the base class does the inserting.
        ++insertions;
        return ReportList::InsertRows(position, rows);
    }
    void Remove(int position) override {
        if (position >= 1 && position <= Count())
            rows_.erase(rows_.begin() + (position - 1));
    }
    // order names old positions in their new sequence: rows A, B, C with {3, 1, 2} become C, A, B.
    // at() throws for a position outside the list.
    void Reorder(std::span<const int> order) override {
        ++reorders;
        std::vector<std::unique_ptr<FakeRow>> reordered;
        for (const int position : order)
            reordered.push_back(std::move(rows_.at(static_cast<std::size_t>(position - 1))));
        // Moving a row out leaves null in rows_, so a repeated position yields null the second
        // time.
        for (const auto& row : reordered)
            if (row == nullptr)
                throw std::logic_error("a position given twice");
        // With repeats ruled out, this catches positions left out, such as {3, 1} for three rows.
        if (reordered.size() != rows_.size())
            throw std::logic_error("not every row given");
        rows_ = std::move(reordered);
    }
    // selected can be set on several rows at once; the first of them is returned.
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
    void TakeFocus() override { ++focusTaken; }
    int focusTaken = 0;

    FakeRow* Fake(int position) {
        return position >= 1 && position <= Count()
                   ? rows_[static_cast<std::size_t>(position - 1)].get()
                   : nullptr;
    }
    // The cast holds because Insert puts only FakeRow objects into rows_; null stays null.
    FakeRow* FakeByKey(std::string_view key) { return static_cast<FakeRow*>(RowByKey(key)); }
    // The image names from the first row to the last.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& row : rows_)
            names.push_back(row->Cell(kImageNameColumn));
        return names;
    }

    int writes = 0;
    int reorders = 0;
    int insertions = 0; // calls of InsertRows
    std::vector<FakeColumn> columns;

private:
    // Declared after writes, so the rows that refer to it are destroyed first.
    std::vector<std::unique_ptr<FakeRow>> rows_;
};

} // namespace vellmark::testing

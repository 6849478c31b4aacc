// SPDX-License-Identifier: MIT
// What the window code needs of a report-style list view: columns with
// header texts, alignments and widths in twips; keyed rows with text cells
// and a tag, by position (counted from 1) and by key; one selection. The
// list keeps no order of its own: the window code says where each row goes.
// A toolkit's list view and the tests' list implement it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark {

// Columns of the process list, counted from 1.
inline constexpr int kImageNameColumn = 1;
inline constexpr int kPidColumn = 2;
inline constexpr int kMemUsageColumn = 3;
inline constexpr int kMemDeltaColumn = 4;
inline constexpr int kColumnCount = 4;

enum class ColumnAlignment { Left, Right };

// A row to be put in a list with its texts: column 1 first, then the cells.
struct NewRow {
    std::string key;
    std::array<std::string, kColumnCount> cells;
    std::string tag;
};

class ListRow {
public:
    virtual ~ListRow() = default;
    // The key the row was added under.
    virtual const std::string& Key() const = 0;
    // Column 1 is the row's text; the others are its cells. A column out
    // of range reads as empty and is not written.
    virtual const std::string& Cell(int column) const = 0;
    virtual void SetCell(int column, std::string_view text) = 0;
    // A text kept with the row; empty when the row is made.
    virtual const std::string& Tag() const = 0;
    virtual void SetTag(std::string_view tag) = 0;
    virtual bool IsSelected() const = 0;
};

class ReportList {
public:
    virtual ~ReportList() = default;

    // --- columns ---
    // Adds a column after the others; no width leaves the list's default.
    virtual void AddColumn(std::string_view header, ColumnAlignment alignment,
                           std::optional<double> widthTwips) = 0;
    virtual void SetColumnWidth(int column, double twips) = 0;
    // The width a column has now, the user's widening included; 0 for a
    // column out of range.
    virtual double ColumnWidth(int column) const = 0;
    // The width in twips that a text needs to show in full, margins
    // included: as a column's header, and as a cell.
    virtual double HeaderTextWidth(std::string_view text) const = 0;
    virtual double CellTextWidth(std::string_view text) const = 0;

    // --- rows ---
    virtual int Count() const = 0;
    // Rows stay owned by the list; a pointer is good until its row goes.
    // Null for a position out of range.
    virtual ListRow* Row(int position) = 0;
    // A hint that the row at position is read soon: a list whose rows lie
    // apart in memory may fetch it now, so that a walk of many rows does
    // not wait on each. It changes nothing.
    virtual void WillRead(int position) { (void)position; }
    virtual ListRow* RowByKey(std::string_view key) = 0;
    // Puts a new row at position (1 to Count() + 1) under a key with its
    // text; null when the key is taken or the position is out of range.
    virtual ListRow* Insert(int position, std::string_view key, std::string_view text) = 0;
    // Puts new rows at position (1 to Count() + 1), one after the other in
    // their order, each with its cells and tag as a row would have them
    // written after its insertion. The result holds the row made for each
    // (null where its key was taken). A toolkit may override it to show a
    // whole batch at once; this one inserts and writes row by row.
    virtual std::vector<ListRow*> InsertRows(int position, std::span<const NewRow> rows);
    // Takes out the row at a position. The selection stays on the row it
    // was on; taking out the selected row leaves none selected.
    virtual void Remove(int position) = 0;
    // Puts the rows in a new order: order[i] is the position the row that
    // goes to position i + 1 has now; order holds each position once. The
    // selection stays with its row.
    virtual void Reorder(std::span<const int> order) = 0;

    // --- selection ---
    virtual ListRow* SelectedRow() = 0;
    virtual void ClearSelection() = 0;
    // Gives the list the keyboard focus, so that arrow keys and typing a
    // name work without a Tab first.
    virtual void TakeFocus() = 0;
};

} // namespace vellmark

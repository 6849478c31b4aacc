// What the process list needs of a report-style list view: keyed rows
// with text cells and a tag, by position (counted from 1) and by key, and
// one selection. The Qt list view and the tests' list both implement it.
#pragma once

#include <string>
#include <string_view>

namespace vellmark {

// Columns of the process list, counted from 1.
inline constexpr int kImageNameColumn = 1;
inline constexpr int kPidColumn = 2;
inline constexpr int kMemUsageColumn = 3;
inline constexpr int kMemDeltaColumn = 4;

class ListRow {
public:
    virtual ~ListRow() = default;
    // The key the row was added under.
    virtual const std::string& Key() const = 0;
    // Column 1 is the row's text; the others are its cells.
    virtual std::string Cell(int column) const = 0;
    virtual void SetCell(int column, std::string_view text) = 0;
    // A text kept with the row; empty when the row is made.
    virtual const std::string& Tag() const = 0;
    virtual void SetTag(std::string_view tag) = 0;
    virtual bool IsSelected() const = 0;
};

class ReportList {
public:
    virtual ~ReportList() = default;
    virtual int Count() const = 0;
    // Rows stay owned by the list; a pointer is good until its row goes.
    virtual ListRow* Row(int position) = 0;
    virtual ListRow* RowByKey(std::string_view key) = 0;
    // Adds a row under a key with its text; null when the key is taken.
    virtual ListRow* Add(std::string_view key, std::string_view text) = 0;
    virtual void Remove(int position) = 0;
    virtual ListRow* SelectedRow() = 0;
    virtual void ClearSelection() = 0;
};

} // namespace vellmark

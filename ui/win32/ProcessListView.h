// ListView1 of the main window: a report-style list view of the common
// controls holding keyed process rows, sorted by image name for as long as
// it is asked to keep itself sorted.
#pragma once

#include "platform/win32/WindowsApi.h"
#include "ui/ReportList.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

namespace vellmark::win32_ui {

class ProcessListView;

class ProcessRow final : public ListRow {
public:
    ProcessRow(ProcessListView& list, std::string key, std::string_view text);

    const std::string& Key() const override { return key_; }
    std::string Cell(int column) const override;
    void SetCell(int column, std::string_view text) override;
    const std::string& Tag() const override { return tag_; }
    void SetTag(std::string_view tag) override { tag_ = tag; }
    bool IsSelected() const override;

private:
    ProcessListView& list_;
    std::string key_;
    std::string tag_;
    // The cells' texts as last written, so that reading them asks the
    // control nothing.
    std::array<std::string, 4> cells_;
};

class ProcessListView final : public ReportList {
public:
    // Makes the control as a child of parent.
    ProcessListView(HWND parent, const RECT& place);
    ~ProcessListView() override;
    ProcessListView(const ProcessListView&) = delete;
    ProcessListView& operator=(const ProcessListView&) = delete;

    HWND Handle() const { return window_; }

    // --- columns, counted from 1 ---
    // alignment: 0 left, 1 right; a width below 0 leaves the control's.
    void AddColumn(std::string_view text, int alignment, int width = -1);
    void SetColumnWidth(int column, int pixels);
    int ColumnWidth(int column) const;
    int ColumnCount() const;
    std::string ColumnText(int column) const;
    int ColumnAlignment(int column) const;

    // --- ReportList ---
    int Count() const override;
    ListRow* Row(int position) override;
    ListRow* RowByKey(std::string_view key) override;
    ListRow* Add(std::string_view key, std::string_view text) override;
    void Remove(int position) override;
    ListRow* SelectedRow() override;
    void ClearSelection() override;

    // 0 ascending, 1 descending.
    int SortOrder() const { return sortOrder_; }
    void SetSortOrder(int order) { sortOrder_ = order; }
    // While sorted, rows are added in their place; turning it on sorts now.
    void SetSorted(bool sorted);
    bool Sorted() const { return sorted_; }

    // The row at a point of the control's client area, or null.
    ListRow* HitTest(POINT point);
    // 1-based; 0 when the row is not in the list.
    int PositionOf(const ListRow& row) const;
    // Selects the row at a position (and makes it the focused one).
    void Select(int position);
    // What the control shows in a cell, read back from it.
    std::string ShownText(int position, int column) const;

private:
    friend class ProcessRow;
    void WriteCell(const ProcessRow& row, int column, std::string_view text);
    int InsertionIndex(const ProcessRow& row) const;
    bool Before(const ListRow& first, const ListRow& second) const;

    HWND window_;
    std::unordered_map<std::string, std::unique_ptr<ProcessRow>> rows_;
    int sortOrder_ = 0;
    bool sorted_ = false;
};

} // namespace vellmark::win32_ui

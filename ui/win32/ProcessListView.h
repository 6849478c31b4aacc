// SPDX-License-Identifier: MIT
// ListView1 of the main window: a report-style list view of the common
// controls holding keyed process rows, in the order the window code gives.
#pragma once

#include "platform/win32/WindowsApi.h"
#include "ui/ReportList.h"
#include "ui/RowCells.h"
#include "ui/TextKeys.h"
#include "ui/win32/Twips.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vellmark::win32_ui {

class ProcessListView;

class ProcessRow final : public ListRow {
public:
    ProcessRow(ProcessListView& list, std::string key, std::string_view text);

    const std::string& Key() const override { return key_; }
    const std::string& Cell(int column) const override;
    void SetCell(int column, std::string_view text) override;
    const std::string& Tag() const override { return tag_; }
    void SetTag(std::string_view tag) override { tag_ = tag; }
    bool IsSelected() const override;

private:
    friend class ProcessListView;

    ProcessListView& list_;
    // Where the row is in the control, from 0; kept by the list.
    std::size_t index_ = 0;
    std::string key_;
    std::string tag_;
    RowCells cells_;
};

class ProcessListView final : public ReportList {
public:
    // Makes the control as a child of parent.
    ProcessListView(HWND parent, const RECT& place);
    ~ProcessListView() override;
    ProcessListView(const ProcessListView&) = delete;
    ProcessListView& operator=(const ProcessListView&) = delete;

    HWND Handle() const { return window_; }

    // --- ReportList: columns, counted from 1 ---
    void AddColumn(std::string_view header, ColumnAlignment alignment,
                   std::optional<double> widthTwips) override;
    void SetColumnWidth(int column, double twips) override;
    double ColumnWidth(int column) const override;
    double HeaderTextWidth(std::string_view text) const override;
    double CellTextWidth(std::string_view text) const override;

    // --- ReportList: rows ---
    int Count() const override;
    ListRow* Row(int position) override;
    ListRow* RowByKey(std::string_view key) override;
    ListRow* Insert(int position, std::string_view key, std::string_view text) override;
    // The batch goes in with the control's redrawing off, so it repaints
    // once for all of it.
    std::vector<ListRow*> InsertRows(int position, std::span<const NewRow> rows) override;
    void Remove(int position) override;
    void Reorder(std::span<const int> order) override;
    ListRow* SelectedRow() override;
    void ClearSelection() override;
    void TakeFocus() override { ::SetFocus(window_); }

    // --- what the control shows, for the window and its tests ---
    int ColumnCount() const;
    std::string ColumnText(int column) const;
    ColumnAlignment Alignment(int column) const;
    int ColumnWidthPixels(int column) const;
    // The row at a point of the control's client area, or null.
    ListRow* HitTest(POINT point);
    // 1-based; 0 when the row is not in the list. Takes no walk.
    int PositionOf(const ListRow& row) const;
    // Selects the row at a position (and makes it the focused one).
    void Select(int position);
    // A cell's text read back from the control.
    std::string ShownText(int position, int column) const;

private:
    friend class ProcessRow;
    void WriteCell(const ProcessRow& row, int column, std::string_view text);
    void WriteCellAt(int index, int column, std::string_view text);
    int TextWidthPixels(std::string_view text) const;
    // Puts a made row into the control at index; false if it refused.
    bool InsertItem(int index, ProcessRow& row, std::string_view text);
    // Tells the rows from index on where they are now.
    void Reindex(std::size_t from);

    TwipsScale scale_ = ScreenScale();
    HWND window_;
    TextKeyedMap<std::unique_ptr<ProcessRow>> rows_;
    // The rows in the control's order, so that a row's position needs no
    // search of the control.
    std::vector<ProcessRow*> order_;
};

} // namespace vellmark::win32_ui

// ListView1 of the main window: a report-style list view of the common
// controls holding keyed process rows, in the order the window code gives.
#pragma once

#include "platform/win32/WindowsApi.h"
#include "ui/ReportList.h"
#include "ui/RowCells.h"
#include "ui/win32/Twips.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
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
    double HeaderTextWidth(std::string_view text) const override;
    double CellTextWidth(std::string_view text) const override;

    // --- ReportList: rows ---
    int Count() const override;
    ListRow* Row(int position) override;
    ListRow* RowByKey(std::string_view key) override;
    ListRow* Insert(int position, std::string_view key, std::string_view text) override;
    void Remove(int position) override;
    void Reorder(std::span<const int> order) override;
    ListRow* SelectedRow() override;
    void ClearSelection() override;

    // --- what the control shows, for the window and its tests ---
    int ColumnCount() const;
    std::string ColumnText(int column) const;
    ColumnAlignment Alignment(int column) const;
    int ColumnWidthPixels(int column) const;
    // The row at a point of the control's client area, or null.
    ListRow* HitTest(POINT point);
    // 1-based; 0 when the row is not in the list.
    int PositionOf(const ListRow& row) const;
    // Selects the row at a position (and makes it the focused one).
    void Select(int position);
    // A cell's text read back from the control.
    std::string ShownText(int position, int column) const;

private:
    friend class ProcessRow;
    void WriteCell(const ProcessRow& row, int column, std::string_view text);
    int TextWidthPixels(std::string_view text) const;

    TwipsScale scale_ = ScreenScale();
    HWND window_;
    std::unordered_map<std::string, std::unique_ptr<ProcessRow>> rows_;
};

} // namespace vellmark::win32_ui

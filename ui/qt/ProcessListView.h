// SPDX-License-Identifier: MIT
// ListView1 of the main window: a report-style list of keyed process rows
// on a QTreeWidget. It keeps the rows where the window code puts them and
// sorts nothing itself.
#pragma once

#include "ui/ReportList.h"
#include "ui/RowCells.h"

#include <QTreeWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellmark {

// The row keeps its texts once, as UTF-8: Qt reads them through data()
// and is told of a changed cell, so that no copy of them lies in the item.
class ProcessRow : public QTreeWidgetItem, public ListRow {
public:
    ProcessRow(std::string key, std::string_view text);

    const std::string& Cell(int column) const override;
    void SetCell(int column, std::string_view text) override;
    const std::string& Tag() const override;
    void SetTag(std::string_view tag) override;
    bool IsSelected() const override { return isSelected(); }
    const std::string& Key() const override { return key_; }
    // The cells' texts, column 1 left-aligned and the others
    // right-aligned.
    QVariant data(int column, int role) const override;

private:
    std::string key_;
    RowCells cells_;
    // The tag is the PID cell's text once that is written: then it is
    // kept as a mark that it is, and any other text on its own.
    std::unique_ptr<std::string> otherTag_;
    bool tagIsPid_ = false;
};

class ProcessListView : public QTreeWidget, public ReportList {
public:
    explicit ProcessListView(QWidget* parent = nullptr);
    ~ProcessListView() override;

    void AddColumn(std::string_view header, ColumnAlignment alignment,
                   std::optional<double> widthTwips) override;
    void SetColumnWidth(int column, double twips) override;
    double ColumnWidth(int column) const override;
    double HeaderTextWidth(std::string_view text) const override;
    double CellTextWidth(std::string_view text) const override;

    int Count() const override { return topLevelItemCount(); }
    ListRow* Row(int position) override;
    void WillRead(int position) override;
    ListRow* RowByKey(std::string_view key) override;
    ListRow* Insert(int position, std::string_view key, std::string_view text) override;
    // The whole batch in one insertion, so the view lays out and paints
    // once for it.
    std::vector<ListRow*> InsertRows(int position, std::span<const NewRow> rows) override;
    void Remove(int position) override;
    void Reorder(std::span<const int> order) override;
    ListRow* SelectedRow() override;
    void ClearSelection() override;
    void TakeFocus() override { setFocus(Qt::OtherFocusReason); }
    // Tells the views that a cell of a row in the list shows a new text.
    void CellChanged(ProcessRow& row, int column);

    // Called after a key press that changed the selected row (arrows,
    // Home, End, type-ahead).
    std::function<void()> onKeyboardSelection;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Puts the selection back on one row (or none) after rows were taken
    // out, which moves the current row on.
    void Reselect(QTreeWidgetItem* selected);

    // Keyed by a view of each row's own key, which lives as long as the
    // row does: the key's text is kept once.
    std::unordered_map<std::string_view, ProcessRow*> rowsByKey_;
    int columns_ = 0;
};

} // namespace vellmark

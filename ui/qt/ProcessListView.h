// ListView1 of the main window: a report-style list of keyed process rows
// on a QTreeWidget, sorted by image name for as long as it is asked to
// keep itself sorted.
#pragma once

#include "ui/ReportList.h"

#include <QTreeWidget>
#include <array>
#include <functional>
#include <string>
#include <unordered_map>

namespace vellmark {

class ProcessRow : public QTreeWidgetItem, public ListRow {
public:
    ProcessRow(std::string key, std::string_view text);

    std::string Cell(int column) const override;
    void SetCell(int column, std::string_view text) override;
    const std::string& Tag() const override { return tag_; }
    void SetTag(std::string_view tag) override { tag_ = tag; }
    bool IsSelected() const override { return isSelected(); }
    const std::string& Key() const override { return key_; }

    // Image names compare without regard to case first, then with it.
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    std::string key_;
    std::string tag_;
    // The cells' texts as last written, so comparing them costs no
    // conversion.
    std::array<std::string, 4> cells_;
};

class ProcessListView : public QTreeWidget, public ReportList {
public:
    explicit ProcessListView(QWidget* parent = nullptr);
    ~ProcessListView() override;

    int Count() const override { return topLevelItemCount(); }
    ListRow* Row(int position) override;
    ListRow* RowByKey(std::string_view key) override;
    ListRow* Add(std::string_view key, std::string_view text) override;
    void Remove(int position) override;
    ListRow* SelectedRow() override;
    void ClearSelection() override;

    Qt::SortOrder SortOrder() const { return sortOrder_; }
    void SetSortOrder(Qt::SortOrder order) { sortOrder_ = order; }
    // While sorted, rows are added in their place; turning it on sorts now.
    void SetSorted(bool sorted);
    bool Sorted() const { return sorted_; }
    // A row whose text changed moves to its place while sorted.
    void KeepInPlace(ProcessRow& row);

    // Called after a key press that changed the selected row (arrows,
    // Home, End, type-ahead).
    std::function<void()> onKeyboardSelection;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int InsertionIndex(const ProcessRow& row) const;
    // Puts the selection back on one row (or none) after a row was taken
    // out, which moves the current row on.
    void Reselect(QTreeWidgetItem* selected);

    std::unordered_map<std::string, ProcessRow*> rowsByKey_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool sorted_ = false;
};

} // namespace vellmark

#include "ui/qt/ProcessListView.h"

#include <QHeaderView>
#include <memory>

namespace vellmark {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool ValidColumn(int column) {
    return column >= 1 && column <= 4;
}

} // namespace

ProcessRow::ProcessRow(std::string key, std::string_view text) : key_(std::move(key)) {
    cells_[0] = text;
    setText(0, ToQString(text));
    for (int column = 1; column < 4; ++column)
        setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

std::string ProcessRow::Cell(int column) const {
    return ValidColumn(column) ? cells_[static_cast<std::size_t>(column - 1)] : std::string();
}

void ProcessRow::SetCell(int column, std::string_view text) {
    if (!ValidColumn(column))
        return;
    cells_[static_cast<std::size_t>(column - 1)] = text;
    setText(column - 1, ToQString(text));
    if (column == kImageNameColumn) {
        if (auto* view = dynamic_cast<ProcessListView*>(treeWidget()))
            view->KeepInPlace(*this);
    }
}

bool ProcessRow::operator<(const QTreeWidgetItem& other) const {
    const QString mine = text(0);
    const QString theirs = other.text(0);
    const int folded = mine.compare(theirs, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : mine < theirs;
}

ProcessListView::ProcessListView(QWidget* parent) : QTreeWidget(parent) {}

ProcessListView::~ProcessListView() = default;

ListRow* ProcessListView::Row(int position) {
    return dynamic_cast<ProcessRow*>(topLevelItem(position - 1));
}

ListRow* ProcessListView::RowByKey(std::string_view key) {
    const auto found = rowsByKey_.find(std::string(key));
    return found == rowsByKey_.end() ? nullptr : found->second;
}

ListRow* ProcessListView::Add(std::string_view key, std::string_view text) {
    std::string ownKey(key);
    if (rowsByKey_.contains(ownKey))
        return nullptr;
    auto row = std::make_unique<ProcessRow>(ownKey, text);
    ProcessRow* added = row.get();
    const int index = sorted_ ? InsertionIndex(*row) : topLevelItemCount();
    insertTopLevelItem(index, row.release());
    rowsByKey_.emplace(std::move(ownKey), added);
    return added;
}

void ProcessListView::Remove(int position) {
    // Taking a row out moves the current row on, which must not change
    // the selection: the selected row stays the only one selected.
    QTreeWidgetItem* const selected = selectedItems().value(0);
    std::unique_ptr<QTreeWidgetItem> item(takeTopLevelItem(position - 1));
    Reselect(selected == item.get() ? nullptr : selected);
    if (const auto* row = dynamic_cast<ProcessRow*>(item.get()))
        rowsByKey_.erase(row->Key());
}

void ProcessListView::KeepInPlace(ProcessRow& row) {
    const int index = indexOfTopLevelItem(&row);
    if (!sorted_ || index < 0)
        return;
    QTreeWidgetItem* const selected = selectedItems().value(0);
    const bool wasCurrent = currentItem() == &row;
    takeTopLevelItem(index);
    insertTopLevelItem(InsertionIndex(row), &row);
    if (wasCurrent)
        setCurrentItem(&row, 0, QItemSelectionModel::NoUpdate);
    Reselect(selected);
}

void ProcessListView::Reselect(QTreeWidgetItem* selected) {
    clearSelection();
    if (selected != nullptr)
        selected->setSelected(true);
}

void ProcessListView::keyPressEvent(QKeyEvent* event) {
    const ListRow* before = SelectedRow();
    QTreeWidget::keyPressEvent(event);
    if (SelectedRow() != before && onKeyboardSelection)
        onKeyboardSelection();
}

ListRow* ProcessListView::SelectedRow() {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : dynamic_cast<ProcessRow*>(selected.front());
}

void ProcessListView::ClearSelection() {
    clearSelection();
}

void ProcessListView::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (sorted_)
        sortItems(0, sortOrder_);
}

// After the rows that sort before or with it, so equal names keep the
// order in which they came.
int ProcessListView::InsertionIndex(const ProcessRow& row) const {
    int low = 0;
    int high = topLevelItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const QTreeWidgetItem& there = *topLevelItem(middle);
        const bool rowGoesBefore = sortOrder_ == Qt::AscendingOrder ? row < there : there < row;
        if (rowGoesBefore)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace vellmark

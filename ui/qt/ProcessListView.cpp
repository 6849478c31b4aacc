// SPDX-License-Identifier: MIT
#include "ui/qt/ProcessListView.h"

#include "ui/qt/Twips.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <memory>
#include <vector>

namespace vellmark {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::Alignment AlignmentOf(ColumnAlignment alignment) {
    return (alignment == ColumnAlignment::Left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

} // namespace

ProcessRow::ProcessRow(std::string key, std::string_view text)
    : key_(std::move(key)), cells_(text) {}

QVariant ProcessRow::data(int column, int role) const {
    // The same for every row: given here, not kept in each.
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(column >= 1 && column < kColumnCount
                                    ? Qt::AlignRight | Qt::AlignVCenter
                                    : Qt::AlignLeft | Qt::AlignVCenter);
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < kColumnCount)
        return ToQString(cells_.Get(column + 1));
    return QTreeWidgetItem::data(column, role);
}

const std::string& ProcessRow::Cell(int column) const {
    return cells_.Get(column);
}

const std::string& ProcessRow::Tag() const {
    static const std::string kNone;
    return tagIsPid_ ? cells_.Get(kPidColumn) : otherTag_ ? *otherTag_ : kNone;
}

void ProcessRow::SetTag(std::string_view tag) {
    tagIsPid_ = !tag.empty() && tag == cells_.Get(kPidColumn);
    if (tagIsPid_ || tag.empty())
        otherTag_.reset();
    else
        otherTag_ = std::make_unique<std::string>(tag);
}

void ProcessRow::SetCell(int column, std::string_view text) {
    if (cells_.Get(column) == text)
        return;
    // The tag keeps its text when the PID cell changes under it.
    if (column == kPidColumn && tagIsPid_) {
        otherTag_ = std::make_unique<std::string>(cells_.Get(kPidColumn));
        tagIsPid_ = false;
    }
    if (!cells_.Set(column, text))
        return;
    // A row not yet in a list is shown with its texts when it goes in.
    if (auto* list = dynamic_cast<ProcessListView*>(treeWidget()))
        list->CellChanged(*this, column);
}

ProcessListView::ProcessListView(QWidget* parent) : QTreeWidget(parent) {
    // Report look: one row per process, no tree decoration, one selected
    // row, nothing edited in place.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // The view then takes one row's height for all of them instead of measuring each, so every row
    // has to be equally high.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setTextElideMode(Qt::ElideRight);
    // A new QTreeWidget has one column; it must go, because columns_ starts at 0 and AddColumn
    // takes its index from there.
    setColumnCount(0);
    // The selection stays highlighted while the list does not have the
    // focus.
    QPalette colours = palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
}

ProcessListView::~ProcessListView() = default;

void ProcessListView::AddColumn(std::string_view header, ColumnAlignment alignment,
                                std::optional<double> widthTwips) {
    // The count before the increase is the new column's Qt index: the first call fills index 0,
    // which callers then address as column 1.
    const int column = columns_++;
    setColumnCount(columns_);
    headerItem()->setText(column, ToQString(header));
    headerItem()->setTextAlignment(column, AlignmentOf(alignment));
    if (widthTwips)
        setColumnWidth(column, ScaleOf(*this).X(*widthTwips));
}

void ProcessListView::SetColumnWidth(int column, double twips) {
    if (column >= 1 && column <= columns_)
        setColumnWidth(column - 1, ScaleOf(*this).X(twips));
}

double ProcessListView::ColumnWidth(int column) const {
    if (column < 1 || column > columns_)
        return 0;
    return ScaleOf(*this).TwipsX(columnWidth(column - 1));
}

double ProcessListView::HeaderTextWidth(std::string_view text) const {
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin);
    const int pixels = header()->fontMetrics().horizontalAdvance(ToQString(text)) + 4 * margin;
    return ScaleOf(*this).TwipsX(pixels);
}

double ProcessListView::CellTextWidth(std::string_view text) const {
    const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 6;
    const int pixels = fontMetrics().horizontalAdvance(ToQString(text)) + margin;
    return ScaleOf(*this).TwipsX(pixels);
}

void ProcessListView::CellChanged(ProcessRow& row, int column) {
    const QModelIndex cell = indexFromItem(&row, column - 1);
    emit model()->dataChanged(cell, cell, {Qt::DisplayRole});
}

ListRow* ProcessListView::Row(int position) {
    // No range check is needed: topLevelItem gives null for an index outside the list, and
    // dynamic_cast passes null on.
    return dynamic_cast<ProcessRow*>(topLevelItem(position - 1));
}

void ProcessListView::WillRead(int position) {
    // The item pointer only: the item itself is not touched until read.
    if (const QTreeWidgetItem* item =
            position >= 1 && position <= Count() ? topLevelItem(position - 1) : nullptr) {
        const char* bytes = reinterpret_cast<const char*>(item);
        for (std::size_t offset = 0; offset < sizeof(ProcessRow); offset += 64)
            __builtin_prefetch(bytes + offset);
    }
}

ListRow* ProcessListView::RowByKey(std::string_view key) {
    const auto found = rowsByKey_.find(key);
    return found == rowsByKey_.end() ? nullptr : found->second;
}

ListRow* ProcessListView::Insert(int position, std::string_view key, std::string_view text) {
    if (position < 1 || position > Count() + 1 || rowsByKey_.contains(key))
        return nullptr;
    auto row = std::make_unique<ProcessRow>(std::string(key), text);
    ProcessRow* added = row.get();
    insertTopLevelItem(position - 1, row.release());
    rowsByKey_.emplace(added->Key(), added);
    return added;
}

std::vector<ListRow*> ProcessListView::InsertRows(int position, std::span<const NewRow> rows) {
    std::vector<ListRow*> added(rows.size(), nullptr);
    if (position < 1 || position > Count() + 1)
        return added;
    std::vector<std::unique_ptr<ProcessRow>> made;
    made.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NewRow& row = rows[i];
        if (rowsByKey_.contains(row.key))
            continue;
        auto item = std::make_unique<ProcessRow>(row.key, row.cells[0]);
        for (int column = 2; column <= kColumnCount; ++column)
            if (const std::string& text = row.cells[static_cast<std::size_t>(column - 1)];
                !text.empty())
                item->SetCell(column, text);
        item->SetTag(row.tag);
        rowsByKey_.emplace(item->Key(), item.get());
        added[i] = item.get();
        made.push_back(std::move(item));
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(made.size()));
    for (auto& item : made)
        items.append(item.release());
    insertTopLevelItems(position - 1, items);
    return added;
}

void ProcessListView::Remove(int position) {
    if (position < 1 || position > Count())
        return;
    // Taking a row out moves the current row on, which must not change
    // the selection: the selected row stays the only one selected.
    QTreeWidgetItem* const selected = selectedItems().value(0);
    std::unique_ptr<QTreeWidgetItem> item(takeTopLevelItem(position - 1));
    Reselect(selected == item.get() ? nullptr : selected);
    // The row still exists here, as item deletes it only on return, so its key can be read.
    if (const auto* row = dynamic_cast<ProcessRow*>(item.get()))
        rowsByKey_.erase(row->Key());
}

// order lists present positions in their new sequence: rows A, B, C with order 3, 1, 2 become C,
// A, B. A list that is not a permutation of 1 to Count() leaves the rows as they are.
void ProcessListView::Reorder(std::span<const int> order) {
    const int count = Count();
    if (static_cast<int>(order.size()) != count)
        return;
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (const int position : order) {
        if (position < 1 || position > count || seen[static_cast<std::size_t>(position - 1)])
            return;
        seen[static_cast<std::size_t>(position - 1)] = true;
    }
    QTreeWidgetItem* const selected = selectedItems().value(0);
    QTreeWidgetItem* const current = currentItem();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(count);
    // Collected before anything is taken out, because the positions in order refer to the old
    // arrangement.
    for (const int position : order)
        rows.append(topLevelItem(position - 1));
    // Taken from the end, each take is cheap; the rows stay alive in rows.
    for (int index = count - 1; index >= 0; --index)
        takeTopLevelItem(index);
    insertTopLevelItems(0, rows);
    // NoUpdate moves only the current row; the selection is put back separately, after it.
    if (current != nullptr)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    Reselect(selected);
}

void ProcessListView::Reselect(QTreeWidgetItem* selected) {
    clearSelection();
    if (selected != nullptr)
        selected->setSelected(true);
}

void ProcessListView::keyPressEvent(QKeyEvent* event) {
    // The two rows are compared by address. Mouse clicks and selection changes made by code do not
    // pass through here, so they do not raise the callback.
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

} // namespace vellmark

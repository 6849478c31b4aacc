// SPDX-License-Identifier: MIT
#include "ui/win32/ProcessListView.h"

#include "platform/win32/WideText.h"
#include "ui/win32/WindowClass.h"

#include <algorithm>

namespace vellmark::win32_ui {

using win32_backend::Utf8FromWide;
using win32_backend::WideFromUtf8;

namespace {

// Keeps a list view control in step with two structures of its own. rows_ owns the rows by key,
// order_ holds the same rows in display order, and index_ in a row is its place there, which
// spares a search. Inserting, removing and sorting must change the control, order_ and the indexes
// together. Positions and columns count from 1 in the interface and from 0 in the control.
struct SortRanks {
    std::unordered_map<const ListRow*, int> rankOf;
};

// The two values are the row pointers that InsertItem stored in the items. A negative result puts
// the first row ahead: ranks 1 and 4 give -3.
int CALLBACK CompareByRank(LPARAM first, LPARAM second, LPARAM ranks) {
    const auto& table = reinterpret_cast<const SortRanks*>(ranks)->rankOf;
    const auto rank = [&table](LPARAM row) {
        const auto found = table.find(reinterpret_cast<const ListRow*>(row));
        return found == table.end() ? 0 : found->second;
    };
    return rank(first) - rank(second);
}

} // namespace

ProcessRow::ProcessRow(ProcessListView& list, std::string key, std::string_view text)
    : list_(list), key_(std::move(key)), cells_(text) {}

const std::string& ProcessRow::Cell(int column) const {
    return cells_.Get(column);
}

void ProcessRow::SetCell(int column, std::string_view text) {
    if (cells_.Set(column, text))
        list_.WriteCell(*this, column, text);
}

bool ProcessRow::IsSelected() const {
    // Position 0 means that the row is not in the list, and such a row counts as not selected.
    const int position = list_.PositionOf(*this);
    return position > 0 &&
           (::SendMessageW(list_.Handle(), LVM_GETITEMSTATE, position - 1, LVIS_SELECTED) &
            LVIS_SELECTED) != 0;
}

// Single selection is what lets SelectedRow speak of one row. LVS_SHOWSELALWAYS keeps the
// selection visible when the focus moves elsewhere, for instance to the button.
ProcessListView::ProcessListView(HWND parent, const RECT& place)
    : window_(::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT |
                                    LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                place.left, place.top, place.right - place.left,
                                place.bottom - place.top, parent, nullptr, ThisModule(), nullptr)) {
    ::SendMessageW(window_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                   LVS_EX_FULLROWSELECT);
}

ProcessListView::~ProcessListView() {
    // Destroying the parent window destroys the control with it, so it may be gone already.
    if (::IsWindow(window_))
        ::DestroyWindow(window_);
}

void ProcessListView::AddColumn(std::string_view header, ColumnAlignment alignment,
                                std::optional<double> widthTwips) {
    std::wstring wide = WideFromUtf8(header);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = alignment == ColumnAlignment::Right ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.pszText = wide.data();
    // The count before the insertion is the new column's index: with three columns present, the
    // fourth goes in at 3.
    column.iSubItem = ColumnCount();
    if (widthTwips) {
        column.mask |= LVCF_WIDTH;
        column.cx = scale_.X(*widthTwips);
    }
    ::SendMessageW(window_, LVM_INSERTCOLUMNW, ColumnCount(), reinterpret_cast<LPARAM>(&column));
}

void ProcessListView::SetColumnWidth(int column, double twips) {
    ::SendMessageW(window_, LVM_SETCOLUMNWIDTH, column - 1, MAKELPARAM(scale_.X(twips), 0));
}

double ProcessListView::ColumnWidth(int column) const {
    if (column < 1 || column > ColumnCount())
        return 0;
    return scale_.TwipsX(ColumnWidthPixels(column));
}

int ProcessListView::TextWidthPixels(std::string_view text) const {
    const std::wstring wide = WideFromUtf8(text);
    return static_cast<int>(
        ::SendMessageW(window_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
}

// The control gives a text's width without the margins that a header item
// and a cell draw around it.
double ProcessListView::HeaderTextWidth(std::string_view text) const {
    // At 96 dots per inch a pixel is 15 twips, so a text 60 pixels wide needs 76 pixels, or 1140
    // twips.
    constexpr int kHeaderMargins = 16;
    return scale_.TwipsX(TextWidthPixels(text) + kHeaderMargins);
}

double ProcessListView::CellTextWidth(std::string_view text) const {
    constexpr int kCellMargins = 14;
    return scale_.TwipsX(TextWidthPixels(text) + kCellMargins);
}

int ProcessListView::ColumnWidthPixels(int column) const {
    return static_cast<int>(::SendMessageW(window_, LVM_GETCOLUMNWIDTH, column - 1, 0));
}

int ProcessListView::ColumnCount() const {
    // The columns are counted by the list's header control; without a header there are none.
    HWND header = reinterpret_cast<HWND>(::SendMessageW(window_, LVM_GETHEADER, 0, 0));
    return header != nullptr ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

std::string ProcessListView::ColumnText(int column) const {
    // Room for 255 characters and the terminating NUL; a longer header is cut.
    wchar_t buffer[256] = {};
    LVCOLUMNW query{};
    query.mask = LVCF_TEXT;
    query.pszText = buffer;
    query.cchTextMax = 256;
    if (!::SendMessageW(window_, LVM_GETCOLUMNW, column - 1, reinterpret_cast<LPARAM>(&query)))
        return {};
    return Utf8FromWide(buffer);
}

ColumnAlignment ProcessListView::Alignment(int column) const {
    LVCOLUMNW query{};
    query.mask = LVCF_FMT;
    ::SendMessageW(window_, LVM_GETCOLUMNW, column - 1, reinterpret_cast<LPARAM>(&query));
    // fmt can carry other flags, so the alignment bits are masked out first. Anything but right,
    // centred included, is reported as left.
    return (query.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? ColumnAlignment::Right
                                                            : ColumnAlignment::Left;
}

int ProcessListView::Count() const {
    return static_cast<int>(::SendMessageW(window_, LVM_GETITEMCOUNT, 0, 0));
}

ListRow* ProcessListView::Row(int position) {
    // Position 0 and those past the end give null, which Remove and Reorder rely on for bad
    // positions.
    if (position < 1 || static_cast<std::size_t>(position) > order_.size())
        return nullptr;
    return order_[static_cast<std::size_t>(position - 1)];
}

ListRow* ProcessListView::RowByKey(std::string_view key) {
    const auto found = rows_.find(key);
    return found == rows_.end() ? nullptr : found->second.get();
}

bool ProcessListView::InsertItem(int index, ProcessRow& row, std::string_view text) {
    std::wstring wide = WideFromUtf8(text);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = wide.data();
    // The control keeps this address until the item is deleted. Each row is allocated on its own,
    // so the address holds while rows_ and order_ grow.
    item.lParam = reinterpret_cast<LPARAM>(&row);
    // The control answers with the index it used, or -1 on failure. order_ mirrors that index, so
    // only the requested one counts as success.
    return ::SendMessageW(window_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) == index;
}

void ProcessListView::Reindex(std::size_t from) {
    // Rows ahead of the first changed place keep their index; all from there on have shifted.
    for (std::size_t index = from; index < order_.size(); ++index)
        order_[index]->index_ = index;
}

ListRow* ProcessListView::Insert(int position, std::string_view key, std::string_view text) {
    // One past the end is allowed and appends: with 3 rows, position 4 is valid and becomes index
    // 3. A key already present is refused before anything changes.
    if (rows_.contains(key) || position < 1 || position > Count() + 1)
        return nullptr;
    auto row = std::make_unique<ProcessRow>(*this, std::string(key), text);
    // The control comes first, so that a refused item leaves order_ and rows_ untouched.
    if (!InsertItem(position - 1, *row, text))
        return nullptr;
    ProcessRow* added = row.get();
    order_.insert(order_.begin() + (position - 1), added);
    Reindex(static_cast<std::size_t>(position - 1));
    rows_.emplace(std::string(key), std::move(row));
    return added;
}

std::vector<ListRow*> ProcessListView::InsertRows(int position, std::span<const NewRow> rows) {
    // One place for each requested row, left null where the row did not go in.
    std::vector<ListRow*> added(rows.size(), nullptr);
    if (position < 1 || position > Count() + 1 || rows.empty())
        return added;
    const bool batch = rows.size() > 1;
    // Drawing is held back so that several new rows are painted once, after the last.
    if (batch)
        ::SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
    std::vector<ProcessRow*> made;
    made.reserve(rows.size());
    int index = position - 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NewRow& row = rows[i];
        // rows_ grows inside the loop, so a key repeated within the same call is skipped as well.
        if (rows_.contains(row.key))
            continue;
        auto item = std::make_unique<ProcessRow>(*this, row.key, row.cells[0]);
        if (!InsertItem(index, *item, row.cells[0]))
            continue;
        // Column 1 went in with the item. Empty cells are passed over, as a new item shows nothing
        // in its other columns.
        for (int column = 2; column <= kColumnCount; ++column)
            if (const std::string& text = row.cells[static_cast<std::size_t>(column - 1)];
                !text.empty()) {
                // The row is not in order_ yet, so SetCell would find no position and leave the
                // control unwritten. The text is stored and sent by index instead.
                item->cells_.Set(column, text);
                WriteCellAt(index, column, text);
            }
        item->SetTag(row.tag);
        added[i] = item.get();
        made.push_back(item.get());
        rows_.emplace(row.key, std::move(item));
        // Moves on only for rows that went in, so they stay adjacent: A, a duplicate and C at
        // position 3 put A at index 2 and C at index 3.
        ++index;
    }
    // The new rows enter order_ as one block, so the rows behind them shift once.
    order_.insert(order_.begin() + (position - 1), made.begin(), made.end());
    Reindex(static_cast<std::size_t>(position - 1));
    if (batch) {
        ::SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(window_, nullptr, TRUE);
    }
    return added;
}

void ProcessListView::Remove(int position) {
    ListRow* row = Row(position);
    if (row == nullptr)
        return;
    // Copied, because the row that holds the key is destroyed by the erase below.
    const std::string key = row->Key();
    // Deleting an item leaves the other items' selection as it was.
    ::SendMessageW(window_, LVM_DELETEITEM, position - 1, 0);
    order_.erase(order_.begin() + (position - 1));
    Reindex(static_cast<std::size_t>(position - 1));
    // Comes last, when neither the control nor order_ refers to the row any more. Pointers to it
    // that callers still hold end here.
    rows_.erase(key);
}

// The control sorts by a rank for each row: the place the order gives it.
// Ranks are all different, so the control's own sort, stable or not, puts
// the rows exactly there; selection and focus stay with their rows.
void ProcessListView::Reorder(std::span<const int> order) {
    if (static_cast<int>(order.size()) != Count())
        return;
    SortRanks ranks;
    // order lists current positions in the wanted sequence: 3, 1, 2 gives the third row rank 0,
    // the first rank 1 and the second rank 2.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (const ListRow* row = Row(order[i]))
            ranks.rankOf.emplace(row, static_cast<int>(i));
    // A position out of range or given twice adds no rank, so a shortfall means that some row is
    // missing from the order. Nothing has been changed at this point.
    if (ranks.rankOf.size() != order.size())
        return;
    ::SendMessageW(window_, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&ranks),
                   reinterpret_cast<LPARAM>(&CompareByRank));
    // The positions refer to the old order_, so the new sequence is built beside it and swapped in
    // whole.
    std::vector<ProcessRow*> sorted;
    sorted.reserve(order.size());
    for (const int position : order)
        sorted.push_back(order_[static_cast<std::size_t>(position - 1)]);
    order_ = std::move(sorted);
    Reindex(0);
}

ListRow* ProcessListView::SelectedRow() {
    // Starting at -1 makes the search include the first item.
    const auto index = ::SendMessageW(window_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                      MAKELPARAM(LVNI_SELECTED, 0));
    return index < 0 ? nullptr : Row(static_cast<int>(index) + 1);
}

void ProcessListView::ClearSelection() {
    LVITEMW item{};
    // Only the bits in the mask change, so the focus stays where it is. The index -1 below
    // addresses all items at once.
    item.stateMask = LVIS_SELECTED;
    item.state = 0;
    ::SendMessageW(window_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(&item));
}

void ProcessListView::Select(int position) {
    LVITEMW item{};
    // The focus goes along, so that the arrow keys continue from this row.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(window_, LVM_SETITEMSTATE, position - 1, reinterpret_cast<LPARAM>(&item));
}

ListRow* ProcessListView::HitTest(POINT point) {
    LVHITTESTINFO test{};
    test.pt = point;
    const auto index = ::SendMessageW(window_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&test));
    // A point below the last row has index -1 and gives null.
    if (index < 0 || (test.flags & LVHT_ONITEM) == 0)
        return nullptr;
    return Row(static_cast<int>(index) + 1);
}

int ProcessListView::PositionOf(const ListRow& row) const {
    const auto* own = dynamic_cast<const ProcessRow*>(&row);
    // The cached index counts only if order_ holds this very row there. A row of another list, or
    // one not inserted yet, gives 0.
    if (own == nullptr || own->index_ >= order_.size() || order_[own->index_] != own)
        return 0;
    return static_cast<int>(own->index_) + 1;
}

void ProcessListView::WriteCell(const ProcessRow& row, int column, std::string_view text) {
    const int position = PositionOf(row);
    // For a row outside the list only its own copy of the text has changed.
    if (position != 0)
        WriteCellAt(position - 1, column, text);
}

void ProcessListView::WriteCellAt(int index, int column, std::string_view text) {
    std::wstring wide = WideFromUtf8(text);
    LVITEMW item{};
    item.iSubItem = column - 1;
    item.pszText = wide.data();
    ::SendMessageW(window_, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
}

std::string ProcessListView::ShownText(int position, int column) const {
    wchar_t buffer[1024] = {};
    LVITEMW item{};
    item.iSubItem = column - 1;
    // The control may point pszText at text of its own instead of filling the buffer, so the
    // result is read through the pointer.
    item.pszText = buffer;
    item.cchTextMax = 1024;
    ::SendMessageW(window_, LVM_GETITEMTEXTW, position - 1, reinterpret_cast<LPARAM>(&item));
    // The text the control copied, up to its terminating NUL.
    return Utf8FromWide(item.pszText != nullptr ? std::wstring_view(item.pszText) : L"");
}

} // namespace vellmark::win32_ui

#include "ui/win32/ProcessListView.h"

#include "platform/win32/WideText.h"
#include "ui/win32/WindowClass.h"

#include <algorithm>
#include <vector>

namespace vellmark::win32_ui {

using win32_backend::Utf8FromWide;
using win32_backend::WideFromUtf8;

namespace {

bool ValidColumn(int column) {
    return column >= 1 && column <= 4;
}

// Image names compare without regard to case first, then with it.
int CompareTexts(const std::string& first, const std::string& second) {
    const std::wstring a = WideFromUtf8(first);
    const std::wstring b = WideFromUtf8(second);
    const int folded = ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE);
    if (folded == CSTR_LESS_THAN)
        return -1;
    if (folded == CSTR_GREATER_THAN)
        return 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

struct SortRanks {
    std::unordered_map<const ListRow*, int> rankOf;
};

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
    : list_(list), key_(std::move(key)) {
    cells_[0] = text;
}

std::string ProcessRow::Cell(int column) const {
    return ValidColumn(column) ? cells_[static_cast<std::size_t>(column - 1)] : std::string();
}

void ProcessRow::SetCell(int column, std::string_view text) {
    if (!ValidColumn(column))
        return;
    cells_[static_cast<std::size_t>(column - 1)] = text;
    list_.WriteCell(*this, column, text);
}

bool ProcessRow::IsSelected() const {
    const int position = list_.PositionOf(*this);
    return position > 0 && (::SendMessageW(list_.Handle(), LVM_GETITEMSTATE, position - 1,
                                           LVIS_SELECTED) &
                            LVIS_SELECTED) != 0;
}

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
    if (::IsWindow(window_))
        ::DestroyWindow(window_);
}

void ProcessListView::AddColumn(std::string_view text, int alignment, int width) {
    std::wstring wide = WideFromUtf8(text);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = alignment == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.pszText = wide.data();
    column.iSubItem = ColumnCount();
    if (width >= 0) {
        column.mask |= LVCF_WIDTH;
        column.cx = width;
    }
    ::SendMessageW(window_, LVM_INSERTCOLUMNW, ColumnCount(), reinterpret_cast<LPARAM>(&column));
}

void ProcessListView::SetColumnWidth(int column, int pixels) {
    ::SendMessageW(window_, LVM_SETCOLUMNWIDTH, column - 1, MAKELPARAM(pixels, 0));
}

int ProcessListView::ColumnWidth(int column) const {
    return static_cast<int>(::SendMessageW(window_, LVM_GETCOLUMNWIDTH, column - 1, 0));
}

int ProcessListView::ColumnCount() const {
    HWND header = reinterpret_cast<HWND>(::SendMessageW(window_, LVM_GETHEADER, 0, 0));
    return header != nullptr ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0))
                             : 0;
}

std::string ProcessListView::ColumnText(int column) const {
    wchar_t buffer[256] = {};
    LVCOLUMNW query{};
    query.mask = LVCF_TEXT;
    query.pszText = buffer;
    query.cchTextMax = 256;
    if (!::SendMessageW(window_, LVM_GETCOLUMNW, column - 1, reinterpret_cast<LPARAM>(&query)))
        return {};
    return Utf8FromWide(buffer);
}

int ProcessListView::ColumnAlignment(int column) const {
    LVCOLUMNW query{};
    query.mask = LVCF_FMT;
    if (!::SendMessageW(window_, LVM_GETCOLUMNW, column - 1, reinterpret_cast<LPARAM>(&query)))
        return -1;
    return (query.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? 1 : 0;
}

int ProcessListView::Count() const {
    return static_cast<int>(::SendMessageW(window_, LVM_GETITEMCOUNT, 0, 0));
}

ListRow* ProcessListView::Row(int position) {
    if (position < 1 || position > Count())
        return nullptr;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = position - 1;
    if (!::SendMessageW(window_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<ProcessRow*>(item.lParam);
}

ListRow* ProcessListView::RowByKey(std::string_view key) {
    const auto found = rows_.find(std::string(key));
    return found == rows_.end() ? nullptr : found->second.get();
}

ListRow* ProcessListView::Add(std::string_view key, std::string_view text) {
    std::string ownKey(key);
    if (rows_.contains(ownKey))
        return nullptr;
    auto row = std::make_unique<ProcessRow>(*this, ownKey, text);
    std::wstring wide = WideFromUtf8(text);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = sorted_ ? InsertionIndex(*row) : Count();
    item.pszText = wide.data();
    item.lParam = reinterpret_cast<LPARAM>(row.get());
    if (::SendMessageW(window_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) < 0)
        return nullptr;
    ProcessRow* added = row.get();
    rows_.emplace(std::move(ownKey), std::move(row));
    return added;
}

void ProcessListView::Remove(int position) {
    ListRow* row = Row(position);
    if (row == nullptr)
        return;
    const std::string key = row->Key();
    // Deleting an item leaves the other items' selection as it was.
    ::SendMessageW(window_, LVM_DELETEITEM, position - 1, 0);
    rows_.erase(key);
}

ListRow* ProcessListView::SelectedRow() {
    const auto index = ::SendMessageW(window_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                      MAKELPARAM(LVNI_SELECTED, 0));
    return index < 0 ? nullptr : Row(static_cast<int>(index) + 1);
}

void ProcessListView::ClearSelection() {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = 0;
    ::SendMessageW(window_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(&item));
}

void ProcessListView::Select(int position) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(window_, LVM_SETITEMSTATE, position - 1, reinterpret_cast<LPARAM>(&item));
}

void ProcessListView::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (!sorted_)
        return;
    // A rank for every row from a stable sort, so that the control's own
    // sort, which need not be stable, keeps equal names in their order.
    std::vector<const ListRow*> order;
    for (int position = 1; position <= Count(); ++position)
        order.push_back(Row(position));
    std::stable_sort(order.begin(), order.end(),
                     [this](const ListRow* a, const ListRow* b) { return Before(*a, *b); });
    SortRanks ranks;
    for (std::size_t i = 0; i < order.size(); ++i)
        ranks.rankOf.emplace(order[i], static_cast<int>(i));
    ::SendMessageW(window_, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&ranks),
                   reinterpret_cast<LPARAM>(&CompareByRank));
}

bool ProcessListView::Before(const ListRow& first, const ListRow& second) const {
    const int order = CompareTexts(first.Cell(kImageNameColumn), second.Cell(kImageNameColumn));
    return sortOrder_ == 0 ? order < 0 : order > 0;
}

// After the rows that sort before or with it, so equal names keep the
// order in which they came.
int ProcessListView::InsertionIndex(const ProcessRow& row) const {
    auto& self = const_cast<ProcessListView&>(*this);
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const ListRow* there = self.Row(middle + 1);
        if (there != nullptr && Before(row, *there))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

ListRow* ProcessListView::HitTest(POINT point) {
    LVHITTESTINFO test{};
    test.pt = point;
    const auto index = ::SendMessageW(window_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&test));
    if (index < 0 || (test.flags & LVHT_ONITEM) == 0)
        return nullptr;
    return Row(static_cast<int>(index) + 1);
}

int ProcessListView::PositionOf(const ListRow& row) const {
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(&row);
    const auto index = ::SendMessageW(window_, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(&find));
    return index < 0 ? 0 : static_cast<int>(index) + 1;
}

void ProcessListView::WriteCell(const ProcessRow& row, int column, std::string_view text) {
    const int position = PositionOf(row);
    if (position == 0)
        return;
    std::wstring wide = WideFromUtf8(text);
    LVITEMW item{};
    item.iSubItem = column - 1;
    item.pszText = wide.data();
    ::SendMessageW(window_, LVM_SETITEMTEXTW, position - 1, reinterpret_cast<LPARAM>(&item));
}

std::string ProcessListView::ShownText(int position, int column) const {
    wchar_t buffer[1024] = {};
    LVITEMW item{};
    item.iSubItem = column - 1;
    item.pszText = buffer;
    item.cchTextMax = 1024;
    const auto length = ::SendMessageW(window_, LVM_GETITEMTEXTW, position - 1,
                                       reinterpret_cast<LPARAM>(&item));
    return Utf8FromWide({buffer, static_cast<std::size_t>(std::max<LRESULT>(length, 0))});
}

} // namespace vellmark::win32_ui

// SPDX-License-Identifier: MIT
#include "ui/ProcessList.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellmark {

// Keeps a report list ordered by image name, with one strict comparison deciding every place, so
// that reversing the direction still leaves equal names in the order they came. Turning sorting on
// orders the whole list; from then on additions find their place by binary search and renames are
// merged in. Both rely on the rows already being in the current order, so after SetOrder on a
// sorted list SetSorted(true) must run before rows are added or renamed.
bool ProcessList::GoesBefore(std::string_view a, std::string_view b) const {
    const int compared = CompareImageNames(a, b);
    return order_ == SortOrder::Ascending ? compared < 0 : compared > 0;
}

void ProcessList::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (sorted_)
        SortNow();
}

void ProcessList::SortNow() {
    const int count = list_.Count();
    std::vector<std::string_view> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int position = 1; position <= count; ++position) {
        const ListRow* row = list_.Row(position);
        names.push_back(row != nullptr ? std::string_view(row->Cell(kImageNameColumn)) : "");
    }
    std::vector<int> order(static_cast<std::size_t>(count));
    // Holds old positions, counted from 1, in their new sequence: names b, a, c sorted ascending
    // give 2, 1, 3.
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return GoesBefore(names[static_cast<std::size_t>(a - 1)],
                          names[static_cast<std::size_t>(b - 1)]);
    });
    // The positions are distinct, so an ascending sequence means that nothing moved and the list
    // can be left untouched.
    if (!std::is_sorted(order.begin(), order.end()))
        list_.Reorder(order);
}

// A binary search for the first row that the text goes before; the list must be sorted in the
// current order. Equal rows push the search to the right: for b in a, b, b, d it looks at row 3,
// then row 4, and returns 4. An empty list gives 1.
int ProcessList::InsertionPosition(std::string_view text) {
    int low = 0;
    int high = list_.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const ListRow* there = list_.Row(middle + 1);
        if (there != nullptr && GoesBefore(text, there->Cell(kImageNameColumn)))
            high = middle;
        else
            low = middle + 1;
    }
    return low + 1;
}

ListRow* ProcessList::Add(std::string_view key, std::string_view text) {
    if (list_.RowByKey(key) != nullptr)
        return nullptr;
    const int position = sorted_ ? InsertionPosition(text) : list_.Count() + 1;
    return list_.Insert(position, key, text);
}

std::vector<std::size_t> ProcessList::NameRanks(std::span<const NewRow> rows) const {
    // Each distinct name is compared with the others once, not each row:
    // a list holds many processes of one program.
    std::unordered_map<std::string_view, std::size_t> nameIndex;
    std::vector<std::string_view> names;
    std::vector<std::size_t> ranks(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // The map and names hold views into the rows' cells, so the rows must stay unchanged while
        // the ranks are worked out.
        const auto [at, added] = nameIndex.try_emplace(rows[k].cells[0], names.size());
        if (added)
            names.push_back(rows[k].cells[0]);
        // For now this is the index of the distinct name; the last loop replaces it with that
        // name's rank. Ascending, the names b, a, b get indexes 0, 1, 0 and then ranks 1, 0, 1.
        ranks[k] = at->second;
    }
    std::vector<std::size_t> byName(names.size());
    std::iota(byName.begin(), byName.end(), std::size_t{0});
    std::stable_sort(byName.begin(), byName.end(),
                     [&](std::size_t a, std::size_t b) { return GoesBefore(names[a], names[b]); });
    // Names that sort as equal (they may differ in case) share a rank.
    std::vector<std::size_t> rankOfName(names.size());
    for (std::size_t k = 0, rank = 0; k < byName.size(); ++k) {
        // The names are sorted by now, so a neighbour that does not go before the next one is
        // equal to it.
        if (k > 0 && GoesBefore(names[byName[k - 1]], names[byName[k]]))
            ++rank;
        rankOfName[byName[k]] = rank;
    }
    for (std::size_t& rank : ranks)
        rank = rankOfName[rank];
    return ranks;
}

std::vector<ListRow*> ProcessList::AddRows(std::vector<NewRow> rows) {
    std::vector<ListRow*> added(rows.size(), nullptr);
    // The order in which they go in: by name while sorted (equal names in
    // their given order, after the rows there already), else as given.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indexed by place in the insertion order, not by row. Unsorted, every entry is the end of the
    // list, so all rows form a single run.
    std::vector<int> places(rows.size(), list_.Count() + 1);
    if (sorted_) {
        const std::vector<std::size_t> ranks = NameRanks(rows);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
        // Equal names have one place.
        for (std::size_t k = 0; k < order.size(); ++k)
            places[k] = k > 0 && ranks[order[k]] == ranks[order[k - 1]]
                            ? places[k - 1]
                            : InsertionPosition(rows[order[k]].cells[0]);
    }

    // Rows that share a place go in together; the last place first, so
    // that the places before it still hold.
    std::size_t end = order.size();
    // Adding a, c, e to a list of b, d gives places 1, 2, 3. Inserting e at 3, then c at 2, then a
    // at 1 yields a to e; starting with a would shift the other two places.
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && places[begin - 1] == places[end - 1])
            --begin;
        std::vector<NewRow> run;
        run.reserve(end - begin);
        // The rows are moved from only now, after ranks and places have been computed from their
        // cells.
        for (std::size_t k = begin; k < end; ++k)
            run.push_back(std::move(rows[order[k]]));
        const std::vector<ListRow*> made = list_.InsertRows(places[end - 1], run);
        // Results go back to the caller's order through order[k]; a row with no counterpart in the
        // returned vector stays null.
        for (std::size_t k = begin; k < end && k - begin < made.size(); ++k)
            added[order[k]] = made[k - begin];
        end = begin;
    }
    return added;
}

void ProcessList::SetImageName(ListRow& row, std::string_view name) {
    // The name is copied before any cell is written, so it may be a view of the row's own old
    // name.
    const Rename rename{&row, std::string(name)};
    SetImageNames(std::span(&rename, 1));
}

void ProcessList::SetImageNames(std::span<const Rename> renames) {
    // All names are written first, which can leave the list out of order until the reorder at the
    // end. A binary search could not be trusted in between, hence the merge.
    for (const Rename& rename : renames)
        rename.row->SetCell(kImageNameColumn, rename.name);
    if (!sorted_ || renames.empty())
        return;
    // One walk over the list: the rows that keep their names are still in
    // order; the renamed ones are merged in by their new names.
    std::unordered_map<const ListRow*, int> positions;
    positions.reserve(renames.size());
    // Positions start at 1, so 0 marks a row not yet found in the list.
    for (const Rename& rename : renames)
        positions.emplace(rename.row, 0);
    const int count = list_.Count();
    std::vector<int> kept;
    kept.reserve(static_cast<std::size_t>(count));
    for (int position = 1; position <= count; ++position) {
        const auto found = positions.find(list_.Row(position));
        if (found != positions.end())
            found->second = position;
        else
            kept.push_back(position);
    }
    std::vector<std::pair<std::string_view, int>> moved;
    moved.reserve(renames.size());
    // A row that is not in the list still has 0 and is left out. A row given twice would put its
    // position into the order twice, which is why each may be given once.
    for (const Rename& rename : renames)
        if (const int position = positions[rename.row]; position != 0)
            moved.emplace_back(rename.name, position);
    std::stable_sort(moved.begin(), moved.end(),
                     [&](const auto& a, const auto& b) { return GoesBefore(a.first, b.first); });

    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(count));
    std::size_t next = 0;
    for (const int position : kept) {
        const std::string_view name = list_.Row(position)->Cell(kImageNameColumn);
        // Strictly before, so a renamed row lands after kept rows of the same name. Renaming a to
        // c in a, c, d keeps positions 2 and 3 and merges 1 between them: 2, 1, 3.
        while (next < moved.size() && GoesBefore(moved[next].first, name))
            order.push_back(moved[next++].second);
        order.push_back(position);
    }
    // What is left goes after every kept row, or makes up the whole order when all rows were
    // renamed.
    while (next < moved.size())
        order.push_back(moved[next++].second);
    if (!std::is_sorted(order.begin(), order.end()))
        list_.Reorder(order);
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
#include "ui/ReportList.h"

namespace vellmark {

// Builds a batch from single Insert calls, then fills the other cells and the tag through each
// returned row.
std::vector<ListRow*> ReportList::InsertRows(int position, std::span<const NewRow> rows) {
    std::vector<ListRow*> added;
    added.reserve(rows.size());
    for (const NewRow& row : rows) {
        ListRow* made = Insert(position, row.key, row.cells[0]);
        // Nulls are kept too, because ReconcileList pairs result k with record k.
        added.push_back(made);
        if (made == nullptr)
            continue;
        // Advances only past rows made: from 5, if the second of three is refused, the third goes
        // in at 6.
        ++position;
        for (int column = 2; column <= kColumnCount; ++column)
            if (const std::string& text = row.cells[static_cast<std::size_t>(column - 1)];
                !text.empty())
                made->SetCell(column, text);
        if (!row.tag.empty())
            made->SetTag(row.tag);
    }
    return added;
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
#include "ui/RefreshList.h"

#include "platform/Text.h"
#include "ui/ParseKilobytes.h"
#include "ui/RowKey.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vellmark {

namespace {

constexpr std::string_view kNoChange = "0 K";

void SetCellIfChanged(ListRow& row, int column, std::string_view text) {
    if (row.Cell(column) != text)
        row.SetCell(column, text);
}

void RemoveRowAt(int position, ReportList& list, RowIdentities& identities,
                 const std::function<void(bool)>& enableEndButton) {
    ListRow* row = list.Row(position);
    if (row == nullptr)
        return;
    if (row->IsSelected()) {
        list.ClearSelection();
        enableEndButton(false);
    }
    identities.Forget(row->Key());
    list.Remove(position);
}

// The IDs of the collection's last enumeration, sorted, for one lookup per
// row: the answer of Valid without a walk of the list for each row.
class ListedIDs {
public:
    explicit ListedIDs(const CProcesses& processes) {
        const std::int32_t count = processes.Count();
        ids_.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (std::int32_t i = 1; i <= count; ++i)
            ids_.push_back(processes.ProcessID(i));
        // The system lists them in order as a rule; sort only if not.
        if (!std::is_sorted(ids_.begin(), ids_.end()))
            std::sort(ids_.begin(), ids_.end());
    }
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // The place of id among the sorted IDs; kNone when it is not listed.
    std::size_t PlaceOf(std::int32_t id) const {
        const auto found = std::lower_bound(ids_.begin(), ids_.end(), id);
        return found != ids_.end() && *found == id ? static_cast<std::size_t>(found - ids_.begin())
                                                   : kNone;
    }
    std::span<const std::int32_t> Sorted() const { return ids_; }

private:
    std::vector<std::int32_t> ids_;
};

// The rows left after the gone ones were removed, by the process ID that
// each shows, from the one walk of the list that the removal makes: each
// record finds its row here, in the order of the IDs, with no lookup by
// key in a table of all the rows. Each row goes in the place of its ID
// among the listed IDs, so that the rows are in ID order without a sort.
class RowsByID {
public:
    explicit RowsByID(std::span<const std::int32_t> sortedIds) {
        rows_.reserve(sortedIds.size());
        for (const std::int32_t id : sortedIds)
            rows_.push_back({id, nullptr});
    }
    // The row showing the ID at place; of two rows showing one ID, the
    // first given (the other is found by its key).
    void Add(std::size_t place, ListRow& row) {
        if (rows_[place].row == nullptr)
            rows_[place].row = &row;
    }
    // The row showing id, given once; records come in the order of their
    // IDs as a rule, so the one after the last found is tried before a
    // search.
    ListRow* Take(std::int32_t id) {
        if (next_ >= rows_.size() || rows_[next_].id != id)
            next_ = static_cast<std::size_t>(
                std::lower_bound(rows_.begin(), rows_.end(), Entry{id, nullptr}, ByID) -
                rows_.begin());
        if (next_ < rows_.size() && rows_[next_].id == id) {
            // The rows of the records to come are fetched into the cache
            // while this one is worked on: with many rows, each is
            // otherwise a wait on memory. First the row, then, once it is
            // there, the text of its name, which a long name keeps apart.
            if (const std::size_t ahead = next_ + kAhead; ahead < rows_.size())
                if (const ListRow* later = rows_[ahead].row)
                    for (std::size_t offset = 0; offset < kRowBytes; offset += 64)
                        __builtin_prefetch(reinterpret_cast<const char*>(later) + offset);
            if (const std::size_t ahead = next_ + kAhead / 2; ahead < rows_.size())
                if (const ListRow* later = rows_[ahead].row)
                    __builtin_prefetch(later->Cell(kImageNameColumn).data());
            return std::exchange(rows_[next_++].row, nullptr);
        }
        return nullptr;
    }
    // A row taken out of the list is given no more.
    void Drop(const ListRow& row) {
        for (Entry& entry : rows_)
            if (entry.row == &row)
                entry.row = nullptr;
    }

private:
    struct Entry {
        std::int32_t id;
        ListRow* row;
    };
    static bool ByID(const Entry& a, const Entry& b) { return a.id < b.id; }
    static constexpr std::size_t kAhead = 8;
    // What a row of a list holds as a rule: its key, tag and cells.
    static constexpr std::size_t kRowBytes =
        sizeof(void*) + (2 + kColumnCount) * sizeof(std::string);

    std::vector<Entry> rows_;
    std::size_t next_ = 0;
};

RowsByID RemoveGoneRows(const CProcesses& processes, ReportList& list, RowIdentities& identities,
                        const std::function<void(bool)>& enableEndButton) {
    // The rows lie in memory in the order they were made, not in the
    // list's: those a few places on are fetched while this one is read.
    constexpr int kAhead = 8;
    const ListedIDs listed(processes);
    RowsByID kept(listed.Sorted());
    for (int position = list.Count(); position >= 1; --position) {
        list.WillRead(position - kAhead);
        ListRow* row = list.Row(position);
        if (row == nullptr)
            continue;
        const auto id = ParseProcessID(row->Cell(kPidColumn));
        if (const std::size_t place = id ? listed.PlaceOf(*id) : ListedIDs::kNone;
            place != ListedIDs::kNone) {
            kept.Add(place, *row);
            continue;
        }
        RemoveRowAt(position, list, identities, enableEndButton);
    }
    return kept;
}

// A row not yet in the list: its texts are written as a listed row's are,
// then it goes in with the others of the pass.
class PendingRow final : public ListRow {
public:
    PendingRow(std::string key, std::string text) {
        row_.key = std::move(key);
        row_.cells[0] = std::move(text);
    }
    const std::string& Key() const override { return row_.key; }
    const std::string& Cell(int column) const override {
        static const std::string kNone;
        return Valid(column) ? row_.cells[Index(column)] : kNone;
    }
    void SetCell(int column, std::string_view text) override {
        if (Valid(column))
            row_.cells[Index(column)] = text;
    }
    const std::string& Tag() const override { return row_.tag; }
    void SetTag(std::string_view tag) override { row_.tag = tag; }
    bool IsSelected() const override { return false; }
    NewRow Take() { return std::move(row_); }

private:
    static bool Valid(int column) { return column >= 1 && column <= kColumnCount; }
    static std::size_t Index(int column) { return static_cast<std::size_t>(column - 1); }

    NewRow row_;
};

// Rare (a reused ID, a process gone before it was opened): a walk is fine.
void RemoveRow(const ListRow& row, ReportList& list, RowIdentities& identities,
               const std::function<void(bool)>& enableEndButton) {
    for (int position = list.Count(); position >= 1; --position) {
        if (list.Row(position) == &row) {
            RemoveRowAt(position, list, identities, enableEndButton);
            return;
        }
    }
}

// The row under the record's key if it was made for this process (its
// name following the program the process runs now); null, with a row of
// another process under the key removed, when a new one is needed.
ListRow* ExistingRowOf(const CProcess& record, std::string_view key, RowsByID& rows,
                       ProcessList& list, std::vector<ProcessList::Rename>& renames,
                       RowIdentities& identities,
                       const std::function<void(bool)>& enableEndButton) {
    // The row showing the record's ID is the one under its key unless a
    // row was added under another key: then the key decides, as always.
    ListRow* existing = rows.Take(record.ProcessID());
    if (existing == nullptr || existing->Key() != key)
        existing = list.Rows().RowByKey(key);
    if (existing == nullptr)
        return nullptr;
    if (!record.Vanished() && identities.Matches(key, record)) {
        std::string name = ShownImageName(record);
        if (existing->Cell(kImageNameColumn) != name)
            renames.push_back({existing, std::move(name)});
        return existing;
    }
    // Rare (an ID listed twice): a rename of the row goes with it.
    std::erase_if(renames,
                  [&](const ProcessList::Rename& rename) { return rename.row == existing; });
    rows.Drop(*existing);
    RemoveRow(*existing, list.Rows(), identities, enableEndButton);
    return nullptr;
}

void UpdateRow(const CProcess& record, ListRow& row) {
    const std::string pid = std::to_string(record.ProcessID());
    if (row.Tag() != pid) {
        row.SetCell(kPidColumn, pid);
        row.SetTag(pid);
    }

    const std::int64_t workingSet = record.WorkingSetSize();
    const std::string usage = CProcess::FormatBytes(workingSet);
    const std::string& shown = row.Cell(kMemUsageColumn);
    if (shown == usage) {
        SetCellIfChanged(row, kMemDeltaColumn, kNoChange);
        return;
    }
    const std::int64_t previous = ParseKilobytes(shown);
    row.SetCell(kMemUsageColumn, usage);
    if (const auto delta = MemoryDelta(workingSet, previous))
        SetCellIfChanged(row, kMemDeltaColumn, *delta);
}

} // namespace

std::string ShownImageName(const CProcess& record) {
    try {
        std::string name = record.ModuleName(1, false);
        // Printable ASCII is shown as it is; anything else is looked at.
        if (std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c <= '~'; }))
            return name;
        return VisibleText(name, kReplacementCharacter);
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<std::string> MemoryDelta(std::int64_t workingSetNow, std::int64_t previousKilobytes) {
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1024;
    if (previousKilobytes == 0 || previousKilobytes > kLimit || previousKilobytes < -kLimit)
        return std::nullopt;
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(workingSetNow, previousKilobytes * 1024, &difference))
        return std::nullopt;
    return CProcess::FormatBytes(difference);
}

void RefreshList(CProcesses& processes, ProcessList& list, RowIdentities& identities,
                 const std::function<void(bool)>& enableEndButton) {
    processes.Refresh();
    ReconcileList(processes, list, identities, enableEndButton);
}

void ReconcileList(const CProcesses& processes, ProcessList& list, RowIdentities& identities,
                   const std::function<void(bool)>& enableEndButton) {
    RowsByID rows = RemoveGoneRows(processes, list.Rows(), identities, enableEndButton);

    // Rows already there are brought up to date; new ones are made with
    // their texts and go in together at the end of the pass, each in the
    // place it would have had if added on its own.
    std::vector<NewRow> newRows;
    std::vector<CProcesses::Record> newRecords;
    // Rows whose process runs another program move to their places in one
    // reorder after the pass, not in one each.
    std::vector<ProcessList::Rename> renames;
    const std::int32_t count = processes.Count();
    for (std::int32_t i = 1; i <= count; ++i) {
        CProcesses::Record record = processes.Item(i, 0);
        if (!record)
            continue;
        std::string key = RowKey(record->ProcessID());
        if (ListRow* row =
                ExistingRowOf(*record, key, rows, list, renames, identities, enableEndButton)) {
            UpdateRow(*record, *row);
            continue;
        }
        // A process that ended before it could be opened gets no row.
        if (record->Vanished())
            continue;
        PendingRow pending(std::move(key), ShownImageName(*record));
        UpdateRow(*record, pending);
        newRows.push_back(pending.Take());
        newRecords.push_back(std::move(record));
    }
    list.SetImageNames(renames);
    if (newRows.empty())
        return;
    // A row that can be neither made nor found leaves the record out of
    // the list until a later refresh.
    const std::vector<ListRow*> added = list.AddRows(std::move(newRows));
    for (std::size_t k = 0; k < added.size(); ++k)
        if (added[k] != nullptr)
            identities.Remember(added[k]->Key(), *newRecords[k]);
}

} // namespace vellmark

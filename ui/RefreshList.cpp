#include "ui/RefreshList.h"

#include "platform/Text.h"
#include "ui/ParseKilobytes.h"
#include "ui/RowKey.h"

#include <limits>
#include <optional>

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

void RemoveGoneRows(const CProcesses& processes, ReportList& list, RowIdentities& identities,
                    const std::function<void(bool)>& enableEndButton) {
    for (int position = list.Count(); position >= 1; --position) {
        ListRow* row = list.Row(position);
        if (row == nullptr)
            continue;
        const auto id = ParseProcessID(row->Cell(kPidColumn));
        if (id && processes.Valid(*id))
            continue;
        RemoveRowAt(position, list, identities, enableEndButton);
    }
}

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

// The record's row: the one under its key if that was made for this
// process, else a new one. None for a process that ended before it could
// be opened.
ListRow* RowOf(const CProcess& record, ProcessList& list, RowIdentities& identities,
               const std::function<void(bool)>& enableEndButton) {
    const std::string key = RowKey(record.ProcessID());
    const bool vanished = record.Vanished();
    if (ListRow* existing = list.Rows().RowByKey(key)) {
        if (!vanished && identities.Matches(key, record)) {
            const std::string name = ShownImageName(record);
            if (existing->Cell(kImageNameColumn) != name)
                list.SetImageName(*existing, name);
            return existing;
        }
        RemoveRow(*existing, list.Rows(), identities, enableEndButton);
    }
    if (vanished)
        return nullptr;
    ListRow* added = list.Add(key, ShownImageName(record));
    if (added != nullptr)
        identities.Remember(key, record);
    return added;
}

void UpdateRow(const CProcess& record, ListRow& row) {
    const std::string pid = std::to_string(record.ProcessID());
    if (row.Tag() != pid) {
        row.SetCell(kPidColumn, pid);
        row.SetTag(pid);
    }

    const std::int64_t workingSet = record.WorkingSetSize();
    const std::string usage = CProcess::FormatBytes(workingSet);
    const std::string shown = row.Cell(kMemUsageColumn);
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
        return VisibleText(record.ModuleName(1, false), kReplacementCharacter);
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
    RemoveGoneRows(processes, list.Rows(), identities, enableEndButton);

    const std::int32_t count = processes.Count();
    for (std::int32_t i = 1; i <= count; ++i) {
        const CProcesses::Record record = processes.Item(i, 0);
        if (!record)
            continue;
        // A row that can be neither made nor found leaves the record out
        // of the list until a later refresh.
        if (ListRow* row = RowOf(*record, list, identities, enableEndButton))
            UpdateRow(*record, *row);
    }
}

} // namespace vellmark

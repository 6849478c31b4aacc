#include "ui/RefreshList.h"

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

void RemoveGoneRows(const CProcesses& processes, ReportList& list,
                    const std::function<void(bool)>& enableEndButton) {
    for (int position = list.Count(); position >= 1; --position) {
        ListRow* row = list.Row(position);
        if (row == nullptr)
            continue;
        const auto id = ParseProcessID(row->Cell(kPidColumn));
        if (id && processes.Valid(*id))
            continue;
        if (row->IsSelected()) {
            list.ClearSelection();
            enableEndButton(false);
        }
        list.Remove(position);
    }
}

std::string ImageName(const CProcess& record) {
    try {
        return record.ModuleName(1, false);
    } catch (const std::exception&) {
        return {};
    }
}

ListRow* RowOf(const CProcess& record, ReportList& list) {
    const std::string key = RowKey(record.ProcessID());
    if (ListRow* existing = list.RowByKey(key))
        return existing;
    return list.Add(key, ImageName(record));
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

std::optional<std::string> MemoryDelta(std::int64_t workingSetNow, std::int64_t previousKilobytes) {
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1024;
    if (previousKilobytes == 0 || previousKilobytes > kLimit || previousKilobytes < -kLimit)
        return std::nullopt;
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(workingSetNow, previousKilobytes * 1024, &difference))
        return std::nullopt;
    return CProcess::FormatBytes(difference);
}

void RefreshList(CProcesses& processes, ReportList& list,
                 const std::function<void(bool)>& enableEndButton) {
    processes.Refresh();
    ReconcileList(processes, list, enableEndButton);
}

void ReconcileList(const CProcesses& processes, ReportList& list,
                   const std::function<void(bool)>& enableEndButton) {
    RemoveGoneRows(processes, list, enableEndButton);

    const std::int32_t count = processes.Count();
    for (std::int32_t i = 1; i <= count; ++i) {
        const CProcesses::Record record = processes.Item(i, 0);
        if (!record)
            continue;
        // A row that can be neither made nor found leaves the record out
        // of the list until a later refresh.
        if (ListRow* row = RowOf(*record, list))
            UpdateRow(*record, *row);
    }
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
// Brings the process list up to date with a fresh refresh of the process
// collection: rows of processes that have gone are removed, every process
// has one row, and only cells whose text changed are written.
#pragma once

#include "inventory/CProcesses.h"
#include "ui/ProcessList.h"
#include "ui/RowIdentities.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vellmark {

// The "Mem Delta" text for a working set now (bytes) against the usage
// shown before (whole kilobytes); nothing when there is no usable value
// shown before (0 K, or a value too large to compare).
std::optional<std::string> MemoryDelta(std::int64_t workingSetNow, std::int64_t previousKilobytes);

// The two passes over the list after a refresh of the collection: rows of
// processes that have gone are removed, then each record's row is made or
// updated. A row belongs to one process: when the record at its ID is
// another process, the row is removed and a new one made, and when the
// same process now runs another program, the row's text follows. A record
// whose process ended before it could be opened gets no row. New rows
// go in their sorted place while the list keeps itself sorted.
// enableEndButton is called with false when the selected row is removed.
void ReconcileList(const CProcesses& processes, ProcessList& list, RowIdentities& identities,
                   const std::function<void(bool)>& enableEndButton);

// Refreshes the collection, then reconciles the list with it.
void RefreshList(CProcesses& processes, ProcessList& list, RowIdentities& identities,
                 const std::function<void(bool)>& enableEndButton);

// A record's image name as the list shows it: the first module's file
// name, every control character made visible.
std::string ShownImageName(const CProcess& record);

} // namespace vellmark

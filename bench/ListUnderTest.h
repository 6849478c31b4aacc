// SPDX-License-Identifier: MIT
// The process list as the window makes it, offscreen: four columns, kept
// sorted, reconciled with a collection as a tick of the window does.
#pragma once

#include "inventory/CProcesses.h"
#include "ui/MainWindowDesign.h"
#include "ui/RefreshList.h"
#include "ui/qt/ProcessListView.h"

#include <optional>

namespace vellmark::bench {

struct ListUnderTest {
    ListUnderTest() {
        for (const auto& column : kColumns)
            view.AddColumn(column.header, column.alignment, std::nullopt);
        list.SetSorted(true);
    }
    void Reconcile(const CProcesses& processes) {
        ReconcileList(processes, list, identities, [](bool) {});
    }

    ProcessListView view;
    ProcessList list{view};
    RowIdentities identities;
};

} // namespace vellmark::bench

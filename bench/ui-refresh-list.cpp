// SPDX-License-Identifier: MIT
// How long the list's part of a tick takes next to the collection's
// refresh, and what it costs a row, on about as many processes as the
// argument says (paused children of our own make up the rest): the first
// fill of an empty list, a pass that changes nothing, and one where every
// usage cell changed (medians of several runs). Offscreen Qt list view, as
// the window has it.
// Prints one line per measure: the milliseconds and the microseconds a row;
// then one line for scripts/bench (microseconds a row):
//   list ROWS FILL_US UNCHANGED_US CHANGED_US
#include "Measure.h"
#include "PausedChildren.h"
#include "inventory/CProcesses.h"
#include "ui/MainWindowDesign.h"
#include "ui/RefreshList.h"
#include "ui/qt/ProcessListView.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace vellmark::bench;

// The median of several runs, so that a run the machine slowed does not
// count.
template <class Work> double MedianMs(int rounds, Work&& work) {
    std::vector<double> runs;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        work();
        runs.push_back(MsSince(start));
    }
    return Median(runs);
}

// The list as the window makes it: four columns, kept sorted.
struct ListUnderTest {
    ListUnderTest() {
        for (const auto& column : vellmark::kColumns)
            view.AddColumn(column.header, column.alignment, std::nullopt);
        list.SetSorted(true);
    }
    void Reconcile(const vellmark::CProcesses& processes) {
        vellmark::ReconcileList(processes, list, identities, [](bool) {});
    }

    vellmark::ProcessListView view;
    vellmark::ProcessList list{view};
    vellmark::RowIdentities identities;
};

void Print(const char* what, double ms, int rows) {
    std::printf("%-30s %9.3f ms  %7.3f us a row\n", what, ms, 1000 * ms / std::max(rows, 1));
}

} // namespace

int main(int argc, char** argv) {
    const int total = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    const PausedChildren children(ExtraFor(total));
    usleep(200000); // let them reach pause()
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    vellmark::CProcesses processes;
    processes.Refresh();
    ListUnderTest tested;
    vellmark::ProcessListView& view = tested.view;
    auto start = Clock::now();
    tested.Reconcile(processes);
    std::vector<double> fills{MsSince(start)};
    tested.Reconcile(processes);

    const double refreshMs = MedianMs(rounds, [&] { processes.Refresh(); });
    const double unchangedMs = MedianMs(rounds, [&] { tested.Reconcile(processes); });

    std::vector<double> changed;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 1; i <= view.Count(); ++i)
            view.Row(i)->SetCell(vellmark::kMemUsageColumn, "1 K");
        start = Clock::now();
        tested.Reconcile(processes);
        changed.push_back(MsSince(start));
    }
    const double changedMs = Median(changed);

    // More first fills, each on a list of its own, after the measures
    // above so that their rows do not scatter the tested list's.
    for (int round = 1; round < std::min(rounds, 5); ++round) {
        ListUnderTest fresh;
        start = Clock::now();
        fresh.Reconcile(processes);
        fills.push_back(MsSince(start));
    }
    const double fillMs = Median(fills);

    const int rows = view.Count();
    std::printf("rows: %d (paused children: %zu)\n", rows, children.Count());
    Print("CProcesses::Refresh", refreshMs, rows);
    Print("list, first fill", fillMs, rows);
    Print("list, nothing changed", unchangedMs, rows);
    Print("list, every usage changed", changedMs, rows);
    const double perRow = 1000.0 / std::max(rows, 1);
    std::printf("list %d %.3f %.3f %.3f\n", rows, fillMs * perRow, unchangedMs * perRow,
                changedMs * perRow);
    return 0;
}

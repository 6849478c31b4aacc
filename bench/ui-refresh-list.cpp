// How long the list's part of a tick takes next to the collection's
// refresh, and what it costs a row, on about as many processes as the
// argument says (paused children of our own make up the rest): the first
// fill of an empty list, a pass that changes nothing, and one where every
// usage cell changed. Offscreen Qt list view, as the window has it.
// Prints one line per measure: the milliseconds and the microseconds a row.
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

template <class Work> double AverageMs(int rounds, Work&& work) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    return MsSince(start) / rounds;
}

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
    vellmark::ProcessListView view;
    for (const auto& column : vellmark::kColumns)
        view.AddColumn(column.header, column.alignment, std::nullopt);
    vellmark::ProcessList list(view);
    list.SetSorted(true);
    vellmark::RowIdentities identities;
    const auto noButton = [](bool) {};
    processes.Refresh();
    auto start = Clock::now();
    vellmark::ReconcileList(processes, list, identities, noButton);
    const double fillMs = MsSince(start);
    vellmark::ReconcileList(processes, list, identities, noButton);

    const double refreshMs = AverageMs(rounds, [&] { processes.Refresh(); });
    const double unchangedMs =
        AverageMs(rounds, [&] { vellmark::ReconcileList(processes, list, identities, noButton); });

    double changedMs = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 1; i <= view.Count(); ++i)
            view.Row(i)->SetCell(vellmark::kMemUsageColumn, "1 K");
        start = Clock::now();
        vellmark::ReconcileList(processes, list, identities, noButton);
        changedMs += MsSince(start);
    }
    changedMs /= rounds;

    const int rows = view.Count();
    std::printf("rows: %d (paused children: %zu)\n", rows, children.Count());
    Print("CProcesses::Refresh", refreshMs, rows);
    Print("list, first fill", fillMs, rows);
    Print("list, nothing changed", unchangedMs, rows);
    Print("list, every usage changed", changedMs, rows);
    return 0;
}

// How long the list's part of a tick takes next to the collection's
// refresh, on about 1,000 processes: the list unchanged, and every usage
// cell changed. Offscreen Qt list view, as the window has it.
#include "inventory/CProcesses.h"
#include "ui-PausedChildren.h"
#include "ui/MainWindowDesign.h"
#include "ui/RefreshList.h"
#include "ui/qt/ProcessListView.h"

#include <QApplication>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration elapsed) {
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

template <class Work> double AverageMs(int rounds, Work&& work) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    return Milliseconds(Clock::now() - start) / rounds;
}

} // namespace

int main(int argc, char** argv) {
    const vellmark::bench::PausedChildren children(1000);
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
    vellmark::RefreshList(processes, list, identities, noButton);
    vellmark::ReconcileList(processes, list, identities, noButton);

    constexpr int kRounds = 20;
    const double refreshMs = AverageMs(kRounds, [&] { processes.Refresh(); });
    const double unchangedMs =
        AverageMs(kRounds, [&] { vellmark::ReconcileList(processes, list, identities, noButton); });

    double changedMs = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 1; i <= view.Count(); ++i)
            view.Row(i)->SetCell(vellmark::kMemUsageColumn, "1 K");
        const auto start = Clock::now();
        vellmark::ReconcileList(processes, list, identities, noButton);
        changedMs += Milliseconds(Clock::now() - start);
    }
    changedMs /= kRounds;

    std::printf("rows: %d (paused children: %zu)\n", view.Count(), children.Count());
    std::printf("CProcesses::Refresh:          %8.3f ms\n", refreshMs);
    std::printf("list, nothing changed:        %8.3f ms  (%.1f%% of the tick)\n", unchangedMs,
                100 * unchangedMs / (refreshMs + unchangedMs));
    std::printf("list, every usage changed:    %8.3f ms  (%.1f%% of the tick)\n", changedMs,
                100 * changedMs / (refreshMs + changedMs));
    return 0;
}

// SPDX-License-Identifier: MIT
// What the list's part of a tick costs a row, at two sizes side by side
// in one run: a collection of about as many processes as the first
// argument says and one of about as many as the second (paused children
// of our own make up the rest), each with an offscreen Qt list as the
// window has it. The measures of both sizes are taken in turn (A B A B
// ...) after a warm-up round: the first fill of an empty list, a pass
// that changes nothing and one where every usage cell changed, each pass
// right after one that warmed it, and a pass that changes nothing after
// other work has taken the caches, as a desktop's does between two ticks.
// Prints per row, in us, the median, lowest and highest of each, first
// size then second:
//   list ROWS_A ROWS_B FILL_A(3) FILL_B(3) SAME_A(3) SAME_B(3) CHANGED_A(3) CHANGED_B(3)
//        COLD_A(3) COLD_B(3)
#include "ListUnderTest.h"
#include "Measure.h"
#include "PausedChildren.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace vellmark::bench;

// Other work: reads and writes more memory than the caches hold.
void TakeTheCaches() {
    static std::vector<unsigned char> other(std::size_t{96} << 20);
    for (std::size_t at = 0; at < other.size(); at += 64)
        ++other[at];
}

// One size: its collection and its list, and the four measures, each in
// ms for the whole list.
struct Size {
    vellmark::CProcesses processes;
    ListUnderTest tested;

    Size() {
        processes.Refresh();
        tested.Reconcile(processes);
    }
    int Rows() const { return tested.view.Count(); }
    double Fill() {
        ListUnderTest fresh;
        return TimedMs([&] { fresh.Reconcile(processes); });
    }
    double Same() {
        tested.Reconcile(processes);
        return TimedMs([&] { tested.Reconcile(processes); });
    }
    double SameAfterOtherWork() {
        tested.Reconcile(processes);
        TakeTheCaches();
        return TimedMs([&] { tested.Reconcile(processes); });
    }
    double Changed() {
        for (int i = 1; i <= tested.view.Count(); ++i)
            tested.view.Row(i)->SetCell(vellmark::kMemUsageColumn, "1 K");
        return TimedMs([&] { tested.Reconcile(processes); });
    }
};

} // namespace

int main(int argc, char** argv) {
    const int smaller = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int larger = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 10;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const PausedChildren first(ExtraFor(smaller));
    Size a;
    const PausedChildren more(ExtraFor(larger));
    Size b;
    const auto spreads = Interleaved(
        rounds, {[&] { return a.Fill(); }, [&] { return b.Fill(); }, [&] { return a.Same(); },
                 [&] { return b.Same(); }, [&] { return a.Changed(); }, [&] { return b.Changed(); },
                 [&] { return a.SameAfterOtherWork(); }, [&] { return b.SameAfterOtherWork(); }});
    const double perA = 1000.0 / std::max(a.Rows(), 1);
    const double perB = 1000.0 / std::max(b.Rows(), 1);
    std::printf("list %d %d", a.Rows(), b.Rows());
    for (std::size_t i = 0; i < spreads.size(); ++i)
        std::printf(" %s", Triple(spreads[i], i % 2 == 0 ? perA : perB).c_str());
    std::printf("\n");
    return 0;
}

// SPDX-License-Identifier: MIT
// What a list pass that changes nothing costs a row in counts that a
// shared machine cannot blur: the instructions it runs and the cache lines
// it misses, as valgrind's callgrind counts them, at two sizes. A pass's
// time per row can grow with the rows only because the work per row grows
// or because the rows' data outgrows the caches; these counts tell which.
// The misses are counted twice, with a simulated last-level cache of
// 1 MiB (one core's own, as this machine's L2) and of 32 MiB (a whole
// shared L3), each 16-way with 64-byte lines. callgrind simulates no
// hardware prefetching, so its misses are lines fetched, not time waited.
//
// Each size is measured by this program run again under callgrind among
// as many processes as asked (paused children of our own make up the
// rest), counting only the passes after two that filled and warmed the
// list. Prints per row of one pass, first size then second:
//   passcounts ROWS_A ROWS_B IR_A IR_B MISS1_A MISS1_B MISS32_A MISS32_B
// or nothing where valgrind cannot be run.
#include "ListUnderTest.h"
#include "Measure.h"
#include "PausedChildren.h"

#include <QApplication>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace vellmark::bench;

constexpr int kPasses = 3;

// Kept out of line: callgrind counts from its entry to its return.
__attribute__((noinline)) void MeasuredPasses(const vellmark::CProcesses& processes,
                                              ListUnderTest& tested) {
    for (int pass = 0; pass < kPasses; ++pass)
        tested.Reconcile(processes);
}

// The measured run: the collection, its list filled and warmed, then the
// counted passes; the rows go to rowsFile.
int MeasureHere(int argc, char** argv, const char* rowsFile) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vellmark::CProcesses processes;
    processes.Refresh();
    ListUnderTest tested;
    tested.Reconcile(processes);
    tested.Reconcile(processes);
    MeasuredPasses(processes, tested);
    std::ofstream(rowsFile) << tested.view.Count() << '\n';
    return 0;
}

struct Counts {
    double instructions = 0;
    double misses = 0; // last-level, instruction and data
};

// The totals of a callgrind output file per row of one pass; none when
// it holds none.
std::optional<Counts> CountsIn(const std::string& file, int rows) {
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> events;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string head;
        words >> head;
        if (head == "events:") {
            for (std::string event; words >> event;)
                events.push_back(event);
        } else if (head == "summary:" && rows > 0) {
            Counts counts;
            for (std::size_t k = 0; k < events.size(); ++k) {
                double value = 0;
                words >> value;
                if (events[k] == "Ir")
                    counts.instructions = value;
                else if (events[k] == "ILmr" || events[k] == "DLmr" || events[k] == "DLmw")
                    counts.misses += value;
            }
            const double visits = static_cast<double>(rows) * kPasses;
            return Counts{counts.instructions / visits, counts.misses / visits};
        }
    }
    return std::nullopt;
}

// One measured run under callgrind with a last-level cache of cacheMiB;
// rows is what the run listed.
std::optional<Counts> RunCounted(const std::string& self, const std::string& scratch, int cacheMiB,
                                 int& rows) {
    const std::string out = scratch + "/callgrind.out";
    const std::string rowsFile = scratch + "/rows";
    const std::string outOption = "--callgrind-out-file=" + out;
    const std::string cacheOption = "--LL=" + std::to_string(cacheMiB << 20) + ",16,64";
    const pid_t pid = SpawnQuiet({"valgrind", "--tool=callgrind", "--cache-sim=yes",
                                  cacheOption.c_str(), "--toggle-collect=*MeasuredPasses*",
                                  outOption.c_str(), self.c_str(), "--measure", rowsFile.c_str()});
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream(rowsFile) >> rows;
    return CountsIn(out, rows);
}

struct SizeCounts {
    int rows = 0;
    Counts small;
    Counts large;
};

std::optional<SizeCounts> CountsOfSize(const std::string& self, const std::string& scratch) {
    SizeCounts size;
    const auto small = RunCounted(self, scratch, 1, size.rows);
    const auto large = RunCounted(self, scratch, 32, size.rows);
    if (!small || !large)
        return std::nullopt;
    size.small = *small;
    size.large = *large;
    return size;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string_view(argv[1]) == "--measure")
        return MeasureHere(argc, argv, argv[2]);
    const int smaller = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int larger = argc > 2 ? std::atoi(argv[2]) : 10000;

    std::array<char, PATH_MAX> self{};
    char scratch[] = "/tmp/vellmark-pass-counts-XXXXXX";
    if (::readlink("/proc/self/exe", self.data(), self.size() - 1) <= 0 ||
        ::mkdtemp(scratch) == nullptr)
        return 0;
    const std::string scratchDir = scratch;

    const PausedChildren first(ExtraFor(smaller));
    const auto a = CountsOfSize(self.data(), scratchDir);
    const PausedChildren more(ExtraFor(larger));
    const auto b = a ? CountsOfSize(self.data(), scratchDir) : std::nullopt;
    std::remove((scratchDir + "/callgrind.out").c_str());
    std::remove((scratchDir + "/rows").c_str());
    ::rmdir(scratch);
    if (!b)
        return 0;
    std::printf("passcounts %d %d %.0f %.0f %.2f %.2f %.2f %.2f\n", a->rows, b->rows,
                a->small.instructions, b->small.instructions, a->small.misses, b->small.misses,
                a->large.misses, b->large.misses);
    return 0;
}

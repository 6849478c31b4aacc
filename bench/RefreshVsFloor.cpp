// SPDX-License-Identifier: MIT
// A warm CProcesses::Refresh next to the least the kernel allows for the
// same list, in the same process: open each /proc/PID, read its stat and
// statm. Over about as many processes as the argument says (paused
// children of our own make up the rest); the median of several runs after
// two warm-ups. Also the collection's resident memory per process listed.
// Prints one line:
//   refresh PROCESSES REFRESH_MS FLOOR_MS KIB_PER_PROCESS
#include "Measure.h"
#include "PausedChildren.h"
#include "StatFloor.h"
#include "inventory/CProcesses.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace vellmark::bench;

// What the floor keeps of a process: enough to fill a list's columns.
struct FloorRecord {
    int pid = 0;
    char name[16] = {};
    long residentPages = 0;
};

std::vector<FloorRecord> Floor() {
    std::vector<FloorRecord> records;
    ForEachProcess([&records](int pid, std::string_view name, long residentPages) {
        FloorRecord record;
        record.pid = pid;
        std::memcpy(record.name, name.data(), std::min<std::size_t>(name.size(), 15));
        record.residentPages = residentPages;
        records.push_back(record);
    });
    return records;
}

} // namespace

int main(int argc, char** argv) {
    const auto [total, runs] = ArgumentsOf(argc, argv);
    const PausedChildrenUpTo children(total);
    const long residentBefore = ResidentKiB();

    vellmark::CProcesses processes;
    processes.Refresh();
    processes.Refresh();
    std::vector<double> refresh;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        processes.Refresh();
        refresh.push_back(MsSince(start));
    }
    const long residentAfter = ResidentKiB();
    const int listed = processes.Count();

    std::size_t kept = Floor().size() + Floor().size();
    std::vector<double> floor;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        kept += Floor().size();
        floor.push_back(MsSince(start));
    }
    std::printf("refresh %d %.3f %.3f %.2f\n", listed, Median(refresh), Median(floor),
                static_cast<double>(residentAfter - residentBefore) / std::max(listed, 1));
    return kept > 0 ? 0 : 1;
}

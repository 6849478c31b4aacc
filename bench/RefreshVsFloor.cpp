// SPDX-License-Identifier: MIT
// A warm CProcesses::Refresh next to floors in the same process, taken in
// turn (A B C ...) after a warm-up round: three open every /proc/PID and
// read its stat, then one its statm (the least the kernel allows for a
// list), one its status (what the backend reads of a process that
// changed), one nothing more; the fourth keeps every stat open and reads
// it again, and reads status where the stat shows a change that status
// may follow, keeping it open from then on, as the backend does (the same
// files, read the same way, as many kept as the backend may keep, less a
// few). Over
// about as many processes as the first argument says (children of our
// own of the third argument's kind make up the rest), under the soft
// descriptor limit of the machine raised to its hard one, as the program
// raises it. Also the collection's resident memory per process listed.
// Prints one line of the median, lowest and highest of each, in ms:
//   refresh PROCESSES KIND REFRESH(3) STATM_FLOOR(3) STATUS_FLOOR(3) KIB_PER_PROCESS
//           KEPT_STAT_FLOOR(3) STAT_FLOOR(3)
#include "Measure.h"
#include "PausedChildren.h"
#include "StatFloor.h"
#include "inventory/CProcesses.h"
#include "platform/NativeSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

using namespace vellmark::bench;

// What a floor keeps of a process: enough to fill a list's columns.
struct FloorRecord {
    int pid = 0;
    char name[16] = {};
    long residentPages = 0;
};

std::vector<FloorRecord> Floor(MemoryFile memory) {
    std::vector<FloorRecord> records;
    ForEachProcess(memory, [&records](int pid, std::string_view name, long residentPages) {
        FloorRecord record;
        record.pid = pid;
        std::memcpy(record.name, name.data(), std::min<std::size_t>(name.size(), 15));
        record.residentPages = residentPages;
        records.push_back(record);
    });
    return records;
}

std::size_t KeptFloor(KeptStatFloor& floor) {
    std::vector<FloorRecord> records;
    floor.Pass([&records](int pid, std::string_view name, long residentPages) {
        FloorRecord record;
        record.pid = pid;
        std::memcpy(record.name, name.data(), std::min<std::size_t>(name.size(), 15));
        record.residentPages = residentPages;
        records.push_back(record);
    });
    return records.size();
}

} // namespace

int main(int argc, char** argv) {
    const auto arguments = ArgumentsOf(argc, argv);
    vellmark::RaiseOpenFileLimit();
    const PausedChildrenUpTo children(arguments.total, KindNamed(arguments.kind));
    const long residentBefore = ResidentKiB();

    vellmark::CProcesses processes;
    processes.Refresh();
    const long residentAfter = ResidentKiB();
    std::size_t kept = 0;
    // Half the limit, as the backend keeps; the floors that open files
    // need a few more.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const std::size_t half = limit.rlim_cur == RLIM_INFINITY ? 1 << 20 : limit.rlim_cur / 2;
    KeptStatFloor keptFloor(half > 64 ? half - 64 : 0);
    const auto spreads =
        Interleaved(arguments.runs,
                    {[&] { return TimedMs([&] { processes.Refresh(); }); },
                     [&] { return TimedMs([&] { kept += Floor(MemoryFile::kStatm).size(); }); },
                     [&] { return TimedMs([&] { kept += Floor(MemoryFile::kStatus).size(); }); },
                     [&] { return TimedMs([&] { kept += KeptFloor(keptFloor); }); },
                     [&] { return TimedMs([&] { kept += Floor(MemoryFile::kNone).size(); }); }});
    const int listed = processes.Count();
    std::printf("refresh %d %s %s %s %s %.2f %s %s\n", listed, arguments.kind.c_str(),
                Triple(spreads[0]).c_str(), Triple(spreads[1]).c_str(), Triple(spreads[2]).c_str(),
                static_cast<double>(residentAfter - residentBefore) / std::max(listed, 1),
                Triple(spreads[3]).c_str(), Triple(spreads[4]).c_str());
    return kept > 0 ? 0 : 1;
}

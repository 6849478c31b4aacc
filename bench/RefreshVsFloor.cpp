// A warm CProcesses::Refresh next to the least the kernel allows for the
// same list, in the same process: open each /proc/PID, read its stat and
// statm. Over about as many processes as the argument says (paused
// children of our own make up the rest); the median of several runs after
// two warm-ups. Also the collection's resident memory per process listed.
// Prints one line:
//   refresh PROCESSES REFRESH_MS FLOOR_MS KIB_PER_PROCESS
#include "Measure.h"
#include "PausedChildren.h"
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

std::size_t ReadAt(int directory, const char* name, char* buffer, std::size_t size) {
    const int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t got = ::read(fd, buffer, size - 1);
    ::close(fd);
    const std::size_t length = got > 0 ? static_cast<std::size_t>(got) : 0;
    buffer[length] = '\0';
    return length;
}

std::vector<FloorRecord> Floor() {
    std::vector<FloorRecord> records;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return records;
    char buffer[1024];
    while (const dirent* entry = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        const int directory = ::openat(::dirfd(proc), entry->d_name, O_RDONLY | O_DIRECTORY);
        if (directory < 0)
            continue;
        FloorRecord record;
        record.pid = std::atoi(entry->d_name);
        if (ReadAt(directory, "stat", buffer, sizeof buffer) > 0) {
            const char* open = std::strchr(buffer, '(');
            const char* close = std::strrchr(buffer, ')');
            if (open && close && close > open) {
                const auto length = std::min<std::size_t>(close - open - 1, 15);
                std::memcpy(record.name, open + 1, length);
            }
        }
        if (ReadAt(directory, "statm", buffer, sizeof buffer) > 0)
            std::sscanf(buffer, "%*d %ld", &record.residentPages);
        ::close(directory);
        records.push_back(record);
    }
    ::closedir(proc);
    return records;
}

} // namespace

int main(int argc, char** argv) {
    const int total = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    const PausedChildren children(ExtraFor(total));
    usleep(200000); // let them reach pause()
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

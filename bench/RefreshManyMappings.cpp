// SPDX-License-Identifier: MIT
// Measures a refresh of the process collection with and without one
// process that maps 20,000 distinct files executable (20,000 modules),
// side by side in one run: the median and the fastest of several warm
// refreshes of each (the fastest is the one least disturbed by other load
// on the machine), the first refresh that meets the process (its modules
// listed once), and what a record of that process alone costs.
#include "inventory/CProcesses.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 20000;
int runs = 31;        // refreshes of each kind; the one argument, if any
int recordRuns = 200; // records of each kind

double CpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall-clock time, and the CPU time of this process, which other load on
// the machine disturbs less.
struct Times {
    double median = 0;
    double fastest = 0;
    double cpuMedian = 0;
};

double TimeRefresh(vellmark::CProcesses& processes) {
    const auto start = Clock::now();
    processes.Refresh();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Times RefreshTimes(vellmark::CProcesses& processes) {
    std::vector<double> times;
    std::vector<double> cpu;
    for (int run = 0; run < runs; ++run) {
        const double cpuStart = CpuMs();
        times.push_back(TimeRefresh(processes));
        cpu.push_back(CpuMs() - cpuStart);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    return {times[times.size() / 2], times.front(), cpu[cpu.size() / 2]};
}

// A record made and dropped, as a refresh does for each process.
double RecordMs(pid_t pid) {
    const auto start = Clock::now();
    for (int run = 0; run < recordRuns; ++run) {
        vellmark::CProcess record;
        record.SetProcessID(pid);
        (void)record.ModuleName();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / recordRuns;
}

// The child: maps every file of the folder executable, closing each
// descriptor at once, then stops itself to say it is ready.
[[noreturn]] void MapAndWait(const std::string& folder) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    DIR* dir = ::opendir(folder.c_str());
    while (dir != nullptr) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        if (entry->d_type != DT_REG)
            continue;
        const int fd = ::open((folder + "/" + entry->d_name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            ::_exit(3);
        if (::mmap(nullptr, 1, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0) == MAP_FAILED)
            ::_exit(4);
        ::close(fd);
    }
    ::raise(SIGSTOP);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        runs = std::max(1, std::atoi(argv[1]));
        recordRuns = runs;
    }
    char pattern[] = "/tmp/vellmark-bench-maps-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = folder + "/m" + std::to_string(i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "x", 1) != 1)
            return 1;
        ::close(fd);
    }

    vellmark::CProcesses processes;
    processes.Refresh();
    const Times without = RefreshTimes(processes);
    const int countWithout = processes.Count();
    const double ownRecord = RecordMs(::getpid());

    const pid_t child = ::fork();
    if (child == 0)
        MapAndWait(folder);
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) {
        std::fprintf(stderr, "the mapping child did not get ready\n");
        return 1;
    }
    const double first = TimeRefresh(processes);
    std::int32_t modules = 0;
    if (const auto record = processes.Item(0, child))
        modules = record->ModuleCount();
    const Times with = RefreshTimes(processes);
    const double mappingRecord = RecordMs(child);

    std::printf("processes on the machine:           %d without, %d with\n", countWithout,
                processes.Count());
    std::printf("modules of the mapping process:     %d\n", modules);
    std::printf("CProcesses::Refresh, %d runs each:  without it | with it\n", runs);
    std::printf("  median                            %7.2f ms | %7.2f ms  ratio %.2f\n",
                without.median, with.median, with.median / without.median);
    std::printf("  fastest                           %7.2f ms | %7.2f ms  ratio %.2f\n",
                without.fastest, with.fastest, with.fastest / without.fastest);
    std::printf("  median CPU time                   %7.2f ms | %7.2f ms  ratio %.2f\n",
                without.cpuMedian, with.cpuMedian, with.cpuMedian / without.cpuMedian);
    std::printf("first refresh with it (modules read): %6.2f ms\n", first);
    std::printf("one record: this bench %.3f ms, the mapping process %.3f ms\n", ownRecord,
                mappingRecord);
    std::printf("goal: ratio 1.5 or less\n");

    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    for (int i = 0; i < kFiles; ++i)
        ::unlink((folder + "/m" + std::to_string(i)).c_str());
    ::rmdir(folder.c_str());
    return 0;
}

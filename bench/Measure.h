// SPDX-License-Identifier: MIT
// What the benchmarks share: wall-clock milliseconds, medians, the count
// of processes the machine has, a program's CPU ticks and resident memory,
// and starting a whole command with its output discarded.
#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vellmark::bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median of several measures and the range they spread over.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

inline Spread SpreadOf(const std::vector<double>& values) {
    if (values.empty())
        return {};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {Median(values), *low, *high};
}

// "median low high", for scripts/bench, scaled by factor.
inline std::string Triple(const Spread& spread, double factor = 1) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f", spread.median * factor, spread.low * factor,
                  spread.high * factor);
    return text;
}

// Runs the measures in turn, A B C A B C ..., one round to warm up and
// then rounds more; each measure gives its own figure of one run. Taken
// in turn, the sides of a comparison see the same moments of a machine
// that others may share.
inline std::vector<Spread> Interleaved(int rounds,
                                       const std::vector<std::function<double()>>& measures) {
    std::vector<std::vector<double>> figures(measures.size());
    for (int round = 0; round <= rounds; ++round) {
        for (std::size_t i = 0; i < measures.size(); ++i) {
            const double figure = measures[i]();
            if (round > 0)
                figures[i].push_back(figure);
        }
    }
    std::vector<Spread> spreads;
    for (const auto& values : figures)
        spreads.push_back(SpreadOf(values));
    return spreads;
}

// The milliseconds that one call of work takes.
template <class Work> double TimedMs(Work&& work) {
    const auto start = Clock::now();
    work();
    return MsSince(start);
}

// The numeric entries of /proc: every process this PID namespace sees.
inline int ProcessCount() {
    int count = 0;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            if (std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
                ++count;
        }
        ::closedir(proc);
    }
    return count;
}

// How many more processes make the machine's count about `total`.
inline int ExtraFor(int total) {
    return std::max(0, total - ProcessCount());
}

// A benchmark's first two arguments: about how many processes to measure
// among (1,000 unless given) and how many runs (9 unless given).
// The third, where a benchmark takes it, is the kind of children to make
// (PausedChildren.h: small, desktop or busy; small unless given).
struct BenchArguments {
    int total = 1000;
    int runs = 9;
    std::string kind = "small";
};

inline BenchArguments ArgumentsOf(int argc, char** argv) {
    BenchArguments arguments;
    if (argc > 1)
        arguments.total = std::atoi(argv[1]);
    if (argc > 2)
        arguments.runs = std::atoi(argv[2]);
    if (argc > 3)
        arguments.kind = argv[3];
    return arguments;
}

// utime + stime of a process, in clock ticks; -1 when it has gone.
inline long long CpuTicks(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), {});
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::size_t at = close + 2;
    // Fields after the name: state is the 3rd; utime and stime the 14th and 15th.
    for (int field = 3; field < 14; ++field)
        at = stat.find(' ', at) + 1;
    char* end = nullptr;
    const long long user = std::strtoll(stat.c_str() + at, &end, 10);
    const long long system = std::strtoll(end, nullptr, 10);
    return user + system;
}

// Nanoseconds that the threads of a process have run, from the kernel's
// scheduler statistics (the first field of each thread's schedstat): finer
// than the clock ticks of stat. A thread that ends takes its figure with
// it, so each thread's latest figure is kept from sample to sample: sampled
// often, a thread that ends between two samples loses only what it ran
// since the last one.
class ThreadCpu {
public:
    explicit ThreadCpu(pid_t pid) : tasks_("/proc/" + std::to_string(pid) + "/task") {}

    // Reads every thread's figure; false once the process has gone.
    bool Sample() {
        DIR* folder = ::opendir(tasks_.c_str());
        if (folder == nullptr)
            return false;
        while (const dirent* entry = ::readdir(folder)) {
            if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
                continue;
            std::ifstream schedstat(tasks_ + "/" + entry->d_name + "/schedstat");
            long long ran = 0;
            if (schedstat >> ran)
                latest_[std::atoi(entry->d_name)] = ran;
        }
        ::closedir(folder);
        return true;
    }
    long long Nanoseconds() const {
        long long total = 0;
        for (const auto& [thread, ran] : latest_)
            total += ran;
        return total;
    }

private:
    std::string tasks_;
    std::map<int, long long> latest_;
};

// VmRSS of a process ("self" for this one), in KiB; -1 when unknown.
inline long ResidentKiB(const std::string& pid = "self") {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// Starts argv[0] (searched on PATH) with its standard output and error
// going to /dev/null; -1 when it does not start.
inline pid_t SpawnQuiet(std::vector<const char*> argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr,
                                   const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// A started program, killed and reaped when it goes.
class Started {
public:
    explicit Started(pid_t pid) : pid_(pid) {}
    ~Started() { End(); }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    pid_t Pid() const { return pid_; }
    void End() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_;
};

} // namespace vellmark::bench

// SPDX-License-Identifier: MIT
// A soak of the window: vellmark-procmgr on an Xvfb of its own, refreshing
// while bench-churn starts and ends RATE processes a second around it.
// Every SAMPLE_SECONDS (a minute by default) it records the window's
// descriptors (/proc/PID/fd, with what each leads to), threads
// (/proc/PID/task, by name) and resident memory, and at the end prints the
// table, what the descriptors and threads are, and a verdict on growth in
// the program's own part. The window gets the caller's QT_QPA_PLATFORM
// (unset: Qt picks xcb, as the program does on a desktop). Paused children
// of our own make the processes about PROCESSES before the churn adds its
// own (about 45 alive at a time at 30 a second).
//   bench-soak [MINUTES [SAMPLE_SECONDS [RATE [PROCESSES]]]]
#include "Measure.h"
#include "PausedChildren.h"
#include "ProcessSample.h"
#include "platform/linux/UniqueFd.h"
#include "tests/x11/XvfbServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vellmark::bench;

constexpr const char* kPooledThread = "Thread (pooled)";

// Starts argv with only the standard streams open: no descriptor of ours
// leaks into the window's count. Standard output goes to `output` (or
// /dev/null when it is -1), standard error to /dev/null.
pid_t SpawnClean(std::vector<const char*> argv, int output = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr,
                                  const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

struct Point {
    double minutes = 0;
    int processes = 0;
    ProcessSample sample;
    // The most seen by the readings each second since the sample before.
    std::size_t mostDescriptors = 0;
    int mostThreads = 0;
    int mostPooled = 0;
};

int CountOf(const ProcessSample& sample, DescriptorKind kind) {
    return static_cast<int>(std::count_if(
        sample.descriptors.begin(), sample.descriptors.end(),
        [kind](const auto& entry) { return KindOf(entry.first, entry.second) == kind; }));
}

int ThreadsNamed(const ProcessSample& sample, const std::string& name) {
    const auto found = sample.threads.find(name);
    return found == sample.threads.end() ? 0 : found->second;
}

// Of a few readings a tenth of a second apart, the one with the fewest
// descriptors and threads: a descriptor held for a moment during a
// refresh is not growth, and what stays shows in every reading.
ProcessSample SteadySample(pid_t pid) {
    ProcessSample best = SampleProcess(pid);
    for (int i = 0; i < 4 && best.alive; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ProcessSample next = SampleProcess(pid);
        if (!next.alive)
            return next;
        if (next.descriptors.size() + static_cast<std::size_t>(next.threadCount) <
            best.descriptors.size() + static_cast<std::size_t>(best.threadCount))
            best = std::move(next);
    }
    return best;
}

std::map<std::string, int> GroupTargets(const ProcessSample& sample) {
    std::map<std::string, int> groups;
    for (const auto& [number, target] : sample.descriptors)
        ++groups[number <= 2 ? "standard stream (0-2): " + target : TargetGroup(target)];
    return groups;
}

void PrintTable(const std::vector<Point>& points) {
    std::printf("| Minute | Processes | Descriptors | own | eventfd | socket | rest | most since "
                "| Threads | pooled | most since (pooled) | VmRSS KiB | RssAnon KiB |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Point& point : points) {
        const ProcessSample& s = point.sample;
        const int own = CountOf(s, DescriptorKind::Own);
        const int eventfds = CountOf(s, DescriptorKind::Eventfd);
        const int sockets = CountOf(s, DescriptorKind::Socket);
        const int total = static_cast<int>(s.descriptors.size());
        std::printf(
            "| %.1f | %d | %d | %d | %d | %d | %d | %zu | %d | %d | %d (%d) | %ld | %ld |\n",
            point.minutes, point.processes, total, own, eventfds, sockets,
            total - own - eventfds - sockets, point.mostDescriptors, s.threadCount,
            ThreadsNamed(s, kPooledThread), point.mostThreads, point.mostPooled, s.residentKiB,
            s.anonymousKiB);
    }
}

// Two columns of counts by name, at the first and the last sample, and
// the most any sample had.
void PrintComparison(const char* what, const std::vector<Point>& points,
                     std::map<std::string, int> (*countsOf)(const ProcessSample&)) {
    std::set<std::string> names;
    std::vector<std::map<std::string, int>> counts;
    for (const Point& point : points) {
        counts.push_back(countsOf(point.sample));
        for (const auto& [name, count] : counts.back())
            names.insert(name);
    }
    std::printf("\n| %s | first | last | most |\n|---|---:|---:|---:|\n", what);
    for (const std::string& name : names) {
        int most = 0;
        for (const auto& at : counts)
            most = std::max(most, at.contains(name) ? at.at(name) : 0);
        const auto get = [&](const std::map<std::string, int>& at) {
            return at.contains(name) ? at.at(name) : 0;
        };
        std::printf("| `%s` | %d | %d | %d |\n", name.c_str(), get(counts.front()),
                    get(counts.back()), most);
    }
}

std::map<std::string, int> ThreadNames(const ProcessSample& sample) {
    return sample.threads;
}

// The minute at which a count last changed, or the first sample's.
double LastChange(const std::vector<Point>& points, int (*count)(const ProcessSample&)) {
    double at = points.front().minutes;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (count(points[i].sample) != count(points[i - 1].sample))
            at = points[i].minutes;
    }
    return at;
}

int Pooled(const ProcessSample& s) {
    return ThreadsNamed(s, kPooledThread);
}
int Eventfds(const ProcessSample& s) {
    return CountOf(s, DescriptorKind::Eventfd);
}

} // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10;
    const double every = argc > 2 ? std::atof(argv[2]) : 60;
    const double rate = argc > 3 ? std::atof(argv[3]) : 30;
    const int total = argc > 4 ? std::atoi(argv[4]) : 300;
    if (minutes <= 0 || every <= 0 || rate <= 0) {
        std::fprintf(stderr, "usage: bench-soak [MINUTES [SAMPLE_SECONDS [RATE [PROCESSES]]]]\n");
        return 2;
    }
    const PausedChildren paused(ExtraFor(total));
    vellmark::testing::XvfbServer server;
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string platformText = platform && *platform
                                         ? std::string("QT_QPA_PLATFORM=") + platform
                                         : "QT_QPA_PLATFORM unset (Qt picks xcb from DISPLAY)";

    using vellmark::linux_backend::UniqueFd;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return 1;
    const UniqueFd churnOutput(ends[0]);
    UniqueFd churnInput(ends[1]);
    const std::string rateText = std::to_string(rate);
    Started churn(SpawnClean({VELLMARK_CHURN, rateText.c_str()}, churnInput.Get()));
    churnInput.Reset(); // so that the read below ends when the churn does
    Started window(SpawnClean({VELLMARK_PROGRAM}));
    if (churn.Pid() < 0 || window.Pid() < 0) {
        std::fprintf(stderr, "cannot start the window or the churn\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(5)); // shown and refreshing

    std::vector<Point> points;
    const long long ticksBefore = CpuTicks(window.Pid());
    const auto start = Clock::now();
    const int samples = static_cast<int>(minutes * 60 / every + 0.5);
    for (int i = 0; i <= samples; ++i) {
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(i * every));
        Point point;
        // Between samples, a reading each second for the most held.
        while (Clock::now() + std::chrono::seconds(1) < due) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const ProcessSample reading = SampleProcess(window.Pid());
            point.mostDescriptors = std::max(point.mostDescriptors, reading.descriptors.size());
            point.mostThreads = std::max(point.mostThreads, reading.threadCount);
            point.mostPooled = std::max(point.mostPooled, ThreadsNamed(reading, kPooledThread));
        }
        std::this_thread::sleep_until(due);
        point.minutes = MsSince(start) / 60000;
        point.processes = ProcessCount();
        point.sample = SteadySample(window.Pid());
        point.mostDescriptors = std::max(point.mostDescriptors, point.sample.descriptors.size());
        point.mostThreads = std::max(point.mostThreads, point.sample.threadCount);
        point.mostPooled = std::max(point.mostPooled, ThreadsNamed(point.sample, kPooledThread));
        if (!point.sample.alive) {
            std::fprintf(stderr, "the window ended after %.1f minutes\n", point.minutes);
            return 1;
        }
        std::fprintf(stderr, "minute %.1f: %zu descriptors, %d threads, %ld KiB resident\n",
                     point.minutes, point.sample.descriptors.size(), point.sample.threadCount,
                     point.sample.residentKiB);
        points.push_back(std::move(point));
    }
    const long long ticksAfter = CpuTicks(window.Pid());
    const double wallSeconds = MsSince(start) / 1000;

    ::kill(churn.Pid(), SIGTERM);
    char line[256] = {};
    const ssize_t got = ::read(churnOutput.Get(), line, sizeof line - 1);
    ::waitpid(churn.Pid(), nullptr, 0);
    long long started = 0, ended = 0;
    double churnSeconds = 0;
    if (got <= 0 ||
        std::sscanf(line, "churn %lld %lld %lf", &started, &ended, &churnSeconds) != 3) {
        std::fprintf(stderr, "the churn did not report\n");
        return 1;
    }
    window.End();

    const ProcessSample& first = points.front().sample;
    const ProcessSample& last = points.back().sample;
    int fewest = points.front().processes, most = fewest;
    for (const Point& point : points) {
        fewest = std::min(fewest, point.processes);
        most = std::max(most, point.processes);
    }
    std::printf("The window (%s) on an Xvfb of its own for %.1f minutes, sampled every %.0f s; "
                "%d to %d processes at the samples (%zu of them paused children); "
                "%lld processes started and %lld ended around it (%.1f a second); "
                "the window used %.1f %% of a core.\n\n",
                platformText.c_str(), wallSeconds / 60, every, fewest, most, paused.Count(),
                started, ended, started / churnSeconds,
                100.0 * static_cast<double>(ticksAfter - ticksBefore) /
                    static_cast<double>(sysconf(_SC_CLK_TCK)) / wallSeconds);
    PrintTable(points);
    PrintComparison("Descriptor leads to", points, GroupTargets);
    PrintComparison("Thread", points, ThreadNames);

    // The program's own part: the descriptors of its process backend, its
    // one thread (it starts none), and private memory once warm.
    const int ownFirst = CountOf(first, DescriptorKind::Own);
    const int ownLast = CountOf(last, DescriptorKind::Own);
    // A thread that the program's code started unnamed has the main
    // thread's name; Qt and glib name theirs.
    const int ownThreadsFirst = ThreadsNamed(first, first.mainThread);
    const int ownThreadsLast = ThreadsNamed(last, first.mainThread);
    const std::size_t middle = points.size() / 2;
    const long anonMiddle = points[middle].sample.anonymousKiB;
    const long anonGrowth = last.anonymousKiB - anonMiddle;
    const double secondHalfMinutes = points.back().minutes - points[middle].minutes;
    const bool memoryFlat = anonGrowth <= std::max(256L, anonMiddle / 100);
    const bool flat = ownLast <= ownFirst && ownThreadsLast <= ownThreadsFirst && memoryFlat;
    std::printf(
        "\n%s: own descriptors %d -> %d, own threads %d -> %d; private memory (RssAnon) %ld -> %ld "
        "KiB over "
        "the second half (%+ld KiB in %.1f minutes); Qt's pooled threads %d -> %d "
        "(last change at minute %.1f), eventfds %d -> %d (last change at minute %.1f).\n",
        flat ? "Verdict: the program's own part is flat" : "Verdict: the program's own part GROWS",
        ownFirst, ownLast, ownThreadsFirst, ownThreadsLast, anonMiddle, last.anonymousKiB,
        anonGrowth, secondHalfMinutes, Pooled(first), Pooled(last), LastChange(points, Pooled),
        Eventfds(first), Eventfds(last), LastChange(points, Eventfds));
    return 0;
}

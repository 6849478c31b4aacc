// SPDX-License-Identifier: MIT
#include "platform/linux/PriorityClasses.h"

#include "platform/System.h"
#include "platform/linux/ProcFiles.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <sys/resource.h>

namespace vellmark::linux_backend {

namespace {

struct ClassNice {
    std::uint32_t priorityClass;
    int nice;
};

// From normal outwards, so that a tie picks the class nearer to normal.
constexpr std::array<ClassNice, 6> kClasses{{
    {kNormalPriorityClass, 0},
    {kAboveNormalPriorityClass, -5},
    {kBelowNormalPriorityClass, 10},
    {kHighPriorityClass, -10},
    {kIdlePriorityClass, 19},
    {kRealtimePriorityClass, -20},
}};

int SetNiceOfThread(std::int32_t tid, int nice) {
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0 ? 0 : errno;
}

} // namespace

std::optional<int> NiceOfPriorityClass(std::uint32_t priorityClass) {
    for (const ClassNice& entry : kClasses)
        if (entry.priorityClass == priorityClass)
            return entry.nice;
    return std::nullopt;
}

std::uint32_t PriorityClassOfNice(int nice) {
    const ClassNice* nearest = &kClasses[0];
    for (const ClassNice& entry : kClasses)
        if (std::abs(entry.nice - nice) < std::abs(nearest->nice - nice))
            nearest = &entry;
    return nearest->priorityClass;
}

int SetNiceOfProcess(int procDirFd, std::int32_t pid, int nice) {
    // On Linux a nice value belongs to a thread, and the ID of a process
    // names its main thread only.
    const int error = SetNiceOfThread(pid, nice);
    if (error != 0)
        return error;
    for (const std::int32_t tid : ThreadIds(procDirFd))
        if (tid != pid)
            SetNiceOfThread(tid, nice);
    return 0;
}

} // namespace vellmark::linux_backend

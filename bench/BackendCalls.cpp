// SPDX-License-Identifier: MIT
// The Linux backend's own share of a refresh, without the collection
// around it: for every listed process, the seam calls that a process
// record makes (open with the widest access and the narrower ones after a
// refusal, creation time, module list, memory counters, close), next to
// the stat+statm floor in the same process. Warm: the same backend again,
// after two warm-up passes; cold: a new backend each pass, as a command
// that lists the processes once meets it, with the executable's name too.
// Prints one line:
//   backend PROCESSES WARM_MS COLD_MS FLOOR_MS
#include "Measure.h"
#include "PausedChildren.h"
#include "StatFloor.h"
#include "platform/linux/LinuxSystem.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace vellmark;
using namespace vellmark::bench;

constexpr std::array<std::uint32_t, 3> kAccesses = {
    kProcessAllAccess, kProcessQueryInformation | kProcessVmRead, kProcessQueryInformation};

std::size_t Pass(linux_backend::LinuxSystem& system, bool withName) {
    std::vector<std::int32_t> ids(65536);
    std::uint32_t needed = 0;
    if (!system.EnumProcesses(ids, needed))
        return 0;
    ids.resize(needed / sizeof(std::int32_t));
    std::vector<ModuleHandle> modules(1024);
    std::size_t seen = 0;
    for (const std::int32_t pid : ids) {
        ProcessHandle handle;
        for (const std::uint32_t access : kAccesses) {
            if ((handle = system.OpenProcess(access, false, pid)))
                break;
        }
        if (!handle)
            continue;
        std::uint64_t created = 0;
        system.GetProcessCreationTime(handle, created);
        if (system.EnumProcessModules(handle, modules, needed)) {
            MemoryCounters counters;
            system.GetProcessMemoryInfo(handle, counters);
            if (withName && needed > 0)
                seen += system.GetModuleBaseName(handle, modules[0]).size();
        }
        system.CloseHandle(handle);
        ++seen;
    }
    return seen;
}

} // namespace

int main(int argc, char** argv) {
    const auto [total, runs, kind] = ArgumentsOf(argc, argv);
    const PausedChildrenUpTo children(total, KindNamed(kind));

    std::size_t kept = 0;
    linux_backend::LinuxSystem warmSystem;
    kept += Pass(warmSystem, false) + Pass(warmSystem, false);
    std::vector<double> warm, cold, floor;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        kept += Pass(warmSystem, false);
        warm.push_back(MsSince(start));

        start = Clock::now();
        linux_backend::LinuxSystem coldSystem;
        kept += Pass(coldSystem, true);
        cold.push_back(MsSince(start));

        start = Clock::now();
        ForEachProcess([&kept](int, std::string_view, long) { ++kept; });
        floor.push_back(MsSince(start));
    }
    std::printf("backend %d %.3f %.3f %.3f\n", ProcessCount(), Median(warm), Median(cold),
                Median(floor));
    return kept > 0 ? 0 : 1;
}

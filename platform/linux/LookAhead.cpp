// SPDX-License-Identifier: MIT
#include "platform/linux/LookAhead.h"

#include "platform/linux/ProcessList.h"

#include <algorithm>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace vellmark::linux_backend {

namespace {

// Fewer processes than this a thread are not worth another thread.
constexpr std::size_t kLeastProcessesPerThread = 64;
// Room made in the descriptor table at most: as many as files are kept
// open, and some more.
constexpr std::size_t kMostDescriptorsToMake = 4096 + 256;

// The facts that the first record of a process reads and that are kept:
// those of opening it with every right and of listing its modules.
void Learn(KnownProcesses& known, std::int32_t pid) {
    KnownProcess* process = nullptr;
    if (known.Look(pid, KnownProcesses::Age::kNow, process) != 0)
        return;
    known.SignalProbe(*process);
    if (known.VmReadProbe(*process) == 0)
        known.ReadModules(*process, KnownProcesses::ModuleDetail::kOutline);
    else
        known.ExePath(*process);
}

// Makes room in the descriptor table for about this many descriptors. The
// kept files fill it as the threads run, and a table shared by threads
// grows only after a grace period of the kernel's, every time it doubles;
// grown once before they start, it is not grown again.
void GrowDescriptorTable(std::size_t descriptors) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == 0)
        return;
    const auto highest = static_cast<int>(std::min<rlim_t>(
        std::min<std::size_t>(descriptors, kMostDescriptorsToMake), limit.rlim_cur - 1));
    if (highest <= 0 || ::fcntl(highest, F_GETFD) != -1)
        return;
    const int made = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, highest);
    if (made >= 0)
        ::close(made);
}

} // namespace

LookAhead::LookAhead(IdentitySource identity, unsigned threads) {
    std::vector<std::int32_t> ids;
    if (!ListProcessIds(ids))
        return;
    GrowDescriptorTable(2 * ids.size() + 256);
    const std::size_t parts = std::clamp<std::size_t>(
        std::min<std::size_t>(threads, ids.size() / kLeastProcessesPerThread), 1, 64);
    for (std::size_t part = 0; part < parts; ++part) {
        learnt_.push_back(std::make_unique<KnownProcesses>(identity));
        // The files kept open are shared out: together no more than one
        // collection may keep.
        learnt_.back()->ShareKeptFiles(parts);
    }
    // Every parts-th ID to each, so that each gets as many of the young
    // processes (with few mappings) as of the old.
    // A part whose thread cannot start, or that runs out of memory, stays
    // unread: the first enumeration reads its processes itself.
    const auto shared = std::make_shared<const std::vector<std::int32_t>>(std::move(ids));
    for (std::size_t part = 0; part < parts; ++part) {
        try {
            threads_.emplace_back(
                [&known = *learnt_[part], shared, part, parts](std::stop_token stop) {
                    try {
                        for (std::size_t at = part; at < shared->size() && !stop.stop_requested();
                             at += parts)
                            Learn(known, (*shared)[at]);
                    } catch (const std::bad_alloc&) {
                    }
                    known.ForgetLook();
                });
        } catch (const std::system_error&) {
            break;
        }
    }
}

LookAhead::~LookAhead() {
    for (auto& thread : threads_)
        thread.request_stop();
}

void LookAhead::MergeInto(KnownProcesses& known) {
    for (auto& thread : threads_)
        thread.join();
    threads_.clear();
    for (auto& part : learnt_)
        known.Absorb(std::move(*part));
    learnt_.clear();
}

} // namespace vellmark::linux_backend

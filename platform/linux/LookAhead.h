// SPDX-License-Identifier: MIT
// The first look at the running processes, taken on threads of its own
// while the program starts, so that the first enumeration finds what does
// not change known: for each process its rights, its executable's path
// and its modules' outline (ModuleOutline.h), with its stat and status
// left open for the next read. What it learns serves only as
// KnownProcesses keeps any fact: the next look at a process checks it,
// and forgets what may have changed.
#pragma once

#include "platform/linux/KnownProcesses.h"

#include <memory>
#include <thread>
#include <vector>

namespace vellmark::linux_backend {

class LookAhead {
public:
    // Starts the threads; at most `threads`, fewer for few processes.
    LookAhead(IdentitySource identity, unsigned threads);
    LookAhead(const LookAhead&) = delete;
    LookAhead& operator=(const LookAhead&) = delete;
    // Stops the threads where they are and waits for them.
    ~LookAhead();

    // Waits for the threads and gives known what they learnt of the
    // processes it does not know yet.
    void MergeInto(KnownProcesses& known);

private:
    // One part of the processes, and what is learnt of them.
    std::vector<std::unique_ptr<KnownProcesses>> learnt_;
    std::vector<std::jthread> threads_;
};

} // namespace vellmark::linux_backend

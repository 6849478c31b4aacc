// SPDX-License-Identifier: MIT
// Module lists kept once however many processes have them: the processes
// of one program, and every child forked from one process, mostly map the
// same files at the same places. A list is never changed once made, so
// one copy serves them all. The pool holds each list it gave out until
// Prune finds that nobody else holds it.
#pragma once

#include "platform/linux/ProcMaps.h"

#include <cstddef>
#include <memory>
#include <unordered_set>

namespace vellmark::linux_backend {

using SharedModuleList = std::shared_ptr<const ModuleList>;

class ModuleListPool {
public:
    // The pool's list of the same modules (handles, bases, ends and paths) as
    // list, which becomes the pool's where it has none.
    SharedModuleList Intern(SharedModuleList list);
    // Lets go of the lists that only the pool still holds.
    void Prune();
    std::size_t Size() const { return lists_.size(); }

private:
    struct ByModules {
        std::size_t operator()(const SharedModuleList& list) const;
        bool operator()(const SharedModuleList& a, const SharedModuleList& b) const;
    };

    std::unordered_set<SharedModuleList, ByModules, ByModules> lists_;
};

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
#include "platform/linux/ModuleListPool.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace vellmark::linux_backend {

std::size_t ModuleListPool::ByModules::operator()(const SharedModuleList& list) const {
    std::size_t hash = list->modules.size() * 2 + (list->extents ? 1 : 0);
    for (const Module& module : list->modules) {
        for (const std::size_t part :
             {std::hash<std::uintptr_t>()(module.handle), std::hash<std::uintptr_t>()(module.base),
              std::hash<std::uintptr_t>()(module.end),
              std::hash<std::string_view>()(ModuleList::PathOf(module))})
            hash ^= part + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    }
    return hash;
}

bool ModuleListPool::ByModules::operator()(const SharedModuleList& a,
                                           const SharedModuleList& b) const {
    // Paths come from pools: the same text is, as a rule, the same string.
    return a->extents == b->extents &&
           std::equal(a->modules.begin(), a->modules.end(), b->modules.begin(), b->modules.end(),
                      [](const Module& x, const Module& y) {
                          return x.handle == y.handle && x.base == y.base && x.end == y.end &&
                                 (x.path == y.path ||
                                  ModuleList::PathOf(x) == ModuleList::PathOf(y));
                      });
}

SharedModuleList ModuleListPool::Intern(SharedModuleList list) {
    if (!list)
        return list;
    return *lists_.insert(std::move(list)).first;
}

void ModuleListPool::Prune() {
    std::erase_if(lists_, [](const SharedModuleList& list) { return list.use_count() == 1; });
}

} // namespace vellmark::linux_backend

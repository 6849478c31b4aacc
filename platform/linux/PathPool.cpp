// SPDX-License-Identifier: MIT
#include "platform/linux/PathPool.h"

namespace vellmark::linux_backend {

SharedPath PathPool::Intern(std::string_view path) {
    const auto found = paths_.find(path);
    if (found != paths_.end())
        return *found;
    return *paths_.insert(std::make_shared<const std::string>(path)).first;
}

void PathPool::Absorb(PathPool& other) {
    // merge moves over only the paths whose text is absent here; duplicates stay in other until
    // clear, and outside holders keep theirs.
    paths_.merge(other.paths_);
    other.paths_.clear();
}

void PathPool::Prune() {
    // A count of 1 is the pool's own reference.
    std::erase_if(paths_, [](const SharedPath& path) { return path.use_count() == 1; });
}

} // namespace vellmark::linux_backend

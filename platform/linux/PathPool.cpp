// SPDX-License-Identifier: MIT
#include "platform/linux/PathPool.h"

#include <algorithm>

namespace vellmark::linux_backend {

namespace {

// Below this many paths a prune is not worth its walk.
constexpr std::size_t kPruneFloor = 256;

} // namespace

SharedPath PathPool::Intern(std::string_view path) {
    const auto found = paths_.find(path);
    if (found != paths_.end())
        return *found;
    return *paths_.insert(std::make_shared<const std::string>(path)).first;
}

void PathPool::Prune() {
    if (paths_.size() < std::max(kPruneFloor, 2 * sizeAfterPrune_))
        return;
    std::erase_if(paths_, [](const SharedPath& path) { return path.use_count() == 1; });
    sizeAfterPrune_ = paths_.size();
}

} // namespace vellmark::linux_backend

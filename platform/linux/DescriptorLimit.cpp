// SPDX-License-Identifier: MIT
#include "platform/linux/DescriptorLimit.h"

namespace vellmark::linux_backend {

std::optional<rlimit> RaiseDescriptorLimit() {
    rlimit before{};
    if (::getrlimit(RLIMIT_NOFILE, &before) != 0)
        return std::nullopt;
    if (before.rlim_cur != before.rlim_max) {
        rlimit raised = before;
        raised.rlim_cur = raised.rlim_max;
        // A refusal leaves the limit as it was, which still serves.
        ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    return before;
}

} // namespace vellmark::linux_backend

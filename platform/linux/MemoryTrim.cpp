// SPDX-License-Identifier: MIT
#include "platform/linux/MemoryTrim.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vellmark::linux_backend {

bool SpikeTrimmer::ShouldTrim(std::size_t held) {
    peak_ = std::max(peak_, held);
    // peak_ is at least held here, so the unsigned difference cannot wrap. After a peak of 2000,
    // 1489 held gives false, 1488 true.
    if (peak_ - held < kFall)
        return false;
    peak_ = held;
    return true;
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
// The unprivileged user that tests run as, where root hands the calling
// process to another user.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace vellmark::testing {

inline constexpr uid_t kNobody = 65534;

// Makes the calling process nobody's, with saved as its saved user ID,
// nobody's group and no other groups; false where the kernel refuses.
inline bool BecomeNobody(uid_t saved = kNobody) {
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
           ::setresuid(kNobody, kNobody, saved) == 0;
}

} // namespace vellmark::testing

// SPDX-License-Identifier: MIT
// The pool of module and executable paths: one copy of each text, kept
// while anyone holds it.
#include "platform/linux/PathPool.h"

#include <gtest/gtest.h>
#include <vector>

namespace vellmark::linux_backend {
namespace {

TEST(PathPoolTest, OneTextIsKeptOnceAndAPruneLetsGoOnlyOfWhatNobodyHolds) {
    PathPool pool;
    const SharedPath libc = pool.Intern("/usr/lib/x86_64-linux-gnu/libc.so.6");
    EXPECT_EQ(pool.Intern(std::string("/usr/lib/x86_64-linux-gnu/libc.so.6")), libc);
    EXPECT_NE(pool.Intern("/usr/lib/x86_64-linux-gnu/libm.so.6"), libc);

    // Paths of ended processes, and one a list still holds.
    for (int i = 0; i < 10; ++i)
        pool.Intern("/tmp/gone-" + std::to_string(i));
    SharedPath held = pool.Intern("/tmp/held");
    pool.Prune();
    EXPECT_EQ(pool.Size(), 2u);
    held.reset();
    pool.Prune();
    EXPECT_EQ(pool.Size(), 1u);
    EXPECT_EQ(pool.Intern("/usr/lib/x86_64-linux-gnu/libc.so.6"), libc);
    EXPECT_EQ(*libc, "/usr/lib/x86_64-linux-gnu/libc.so.6");
}

} // namespace
} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
// The process list.
//
// A call whose buffer holds the whole list with room to spare succeeds, and
// needed is the size of the list written, in bytes: a whole number of IDs,
// less than the buffer. A call whose buffer is too small fails with needed
// greater than the buffer's size. What needed then holds differs:
// - the simulated system gives the exact size of the list;
// - the Linux backend adds room for processes that start meanwhile (an
//   eighth more, and 64 IDs);
// - the Win32 backend cannot tell a buffer that the list fills exactly
//   from one too small (PSAPI fills it and succeeds), so it fails both and
//   asks for twice the buffer's size, at least 1024 IDs.
// So every caller may rely on this: one retry with a buffer of needed
// bytes, or more, succeeds unless more processes started between the two
// calls than the system left room for; on a quiet system it succeeds. No
// caller may take a failed call's needed for the number of processes, nor
// count on a buffer that the list fills exactly: the number is the needed
// of the call that succeeded, divided by the size of an ID.
#include "tests/contract/SeamContract.h"

#include <algorithm>
#include <set>

namespace vellmark::contract {
namespace {

constexpr std::uint32_t kIdSize = sizeof(std::int32_t);

bool Lists(const std::vector<std::int32_t>& ids, std::uint32_t needed, std::int32_t pid) {
    const auto end = ids.begin() + needed / kIdSize;
    return std::find(ids.begin(), end, pid) != end;
}

TEST_P(SeamContract, AListThatFitsIsWrittenWholeWithItsSize) {
    const std::int32_t pid = world().StartWaiting();
    std::vector<std::int32_t> ids(65536); // room for a busy machine
    std::uint32_t needed = 0;
    ASSERT_TRUE(system().EnumProcesses(ids, needed));
    EXPECT_EQ(needed % kIdSize, 0u);
    EXPECT_LT(needed, ids.size() * kIdSize);
    EXPECT_TRUE(Lists(ids, needed, pid));
    const std::set<std::int32_t> distinct(ids.begin(), ids.begin() + needed / kIdSize);
    EXPECT_EQ(distinct.size(), needed / kIdSize);
}

TEST_P(SeamContract, ABufferTooSmallFailsWithTheSizeNeededAndOneRetrySucceeds) {
    const std::int32_t first = world().StartWaiting();
    const std::int32_t second = world().StartWaiting();
    // The retry with exactly the size asked for, and with more.
    for (const std::size_t roomToSpare : {0, 64}) {
        for (const std::size_t tooFew : {0, 1}) {
            SCOPED_TRACE(::testing::Message()
                         << tooFew << " IDs, then needed and " << roomToSpare << " more");
            std::vector<std::int32_t> ids(tooFew);
            std::uint32_t needed = 0;
            EXPECT_FALSE(system().EnumProcesses(ids, needed));
            ASSERT_GT(needed, tooFew * kIdSize);

            ids.assign(needed / kIdSize + roomToSpare, 0);
            ASSERT_TRUE(system().EnumProcesses(ids, needed));
            EXPECT_LE(needed, ids.size() * kIdSize);
            EXPECT_TRUE(Lists(ids, needed, first));
            EXPECT_TRUE(Lists(ids, needed, second));
        }
    }
}

} // namespace
} // namespace vellmark::contract

// SPDX-License-Identifier: MIT
// One question to the desktop for nested calls, and a new one for the next
// outermost call, even after a question that failed by throwing.
#include "platform/wayland/CallSnapshot.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace vellmark::wayland {
namespace {

TEST(CallSnapshotTest, NestedCallsShareTheOutermostCallsSnapshot) {
    CallSnapshot<int> snapshot;
    int asked = 0;
    const auto take = [&asked](std::optional<int>& into) { into = ++asked; };
    {
        CallSnapshot<int>::Scope outer(snapshot, take);
        CallSnapshot<int>::Scope inner(snapshot, take);
        EXPECT_EQ(*snapshot, 1);
    }
    EXPECT_FALSE(snapshot);
    CallSnapshot<int>::Scope next(snapshot, take);
    EXPECT_EQ(*snapshot, 2);
}

TEST(CallSnapshotTest, AQuestionThatThrewLeavesTheNextCallOutermost) {
    CallSnapshot<int> snapshot;
    EXPECT_THROW(CallSnapshot<int>::Scope(
                     snapshot, [](std::optional<int>&) { throw std::runtime_error("no answer"); }),
                 std::runtime_error);
    bool asked = false;
    CallSnapshot<int>::Scope next(snapshot, [&asked](std::optional<int>& into) {
        asked = true;
        into = 7;
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(*snapshot, 7);
}

} // namespace
} // namespace vellmark::wayland

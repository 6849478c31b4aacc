// SPDX-License-Identifier: MIT
// Top-level windows: every one of them enumerated, hidden ones too, each
// naming its process, its owner and whether it shows; a close request
// reaches the process, which decides what to do with it; a window that has
// gone reads neutral.
#include "tests/contract/SeamContract.h"

#include <algorithm>

namespace vellmark::contract {
namespace {

std::vector<WindowHandle> WindowsOf(System& system, std::int32_t pid) {
    std::vector<WindowHandle> windows;
    system.EnumWindows([&](WindowHandle window) {
        std::int32_t owner = 0;
        if (system.GetWindowThreadProcessId(window, &owner) != 0 && owner == pid)
            windows.push_back(window);
        return true;
    });
    return windows;
}

bool Holds(const std::vector<WindowHandle>& windows, WindowHandle window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

struct WindowCase {
    const char* name;
    WindowKind kind;
    bool unownedVisible;
    bool endsOnRequest;
};

constexpr WindowCase kCases[] = {
    {"ClosesOnRequest", WindowKind::ClosesOnRequest, true, true},
    {"IgnoresRequest", WindowKind::IgnoresRequest, true, false},
    {"OwnedByHidden", WindowKind::OwnedByHidden, false, true},
    {"HiddenUnowned", WindowKind::HiddenUnowned, false, true},
};

TEST_P(WindowContract, TopLevelWindowsNameTheirProcessTheirOwnerAndWhetherTheyShow) {
    for (const WindowCase& row : kCases) {
        SCOPED_TRACE(row.name);
        const WindowedProcess process = world().StartWindowed(row.kind);
        const auto listed = WindowsOf(system(), process.pid);
        EXPECT_TRUE(Holds(listed, process.unowned));
        std::int32_t owner = 0;
        EXPECT_NE(system().GetWindowThreadProcessId(process.unowned, &owner), 0u);
        EXPECT_EQ(owner, process.pid);
        EXPECT_EQ(system().GetWindowLong(process.unowned, kGwlHwndParent), 0);
        EXPECT_EQ(system().IsWindowVisible(process.unowned), row.unownedVisible);
        EXPECT_EQ(system().GetClassName(process.unowned), process.unownedClass);
        if (process.owned) {
            EXPECT_TRUE(Holds(listed, process.owned));
            EXPECT_EQ(system().GetWindowLong(process.owned, kGwlHwndParent),
                      static_cast<std::intptr_t>(process.unowned.value));
            EXPECT_TRUE(system().IsWindowVisible(process.owned));
        }
    }
}

TEST_P(WindowContract, ACloseRequestReachesTheProcessWhichDecides) {
    for (const WindowCase& row : kCases) {
        SCOPED_TRACE(row.name);
        const WindowedProcess process = world().StartWindowed(row.kind);
        const auto handle = Open(kSynchronize, process.pid);
        ASSERT_TRUE(*handle);
        EXPECT_TRUE(system().PostMessage(process.unowned, kWmClose, 0, 0));
        if (!row.endsOnRequest) {
            EXPECT_EQ(system().WaitForSingleObject(handle->get(), 500), kWaitTimeout);
            EXPECT_TRUE(world().Running(process.pid));
            EXPECT_NE(system().GetWindowThreadProcessId(process.unowned, nullptr), 0u);
            continue;
        }
        ASSERT_TRUE(EndsWithin(handle->get()));
        // The windows go with their process (the window system may take a
        // moment to notice).
        ASSERT_TRUE(world().Await(
            [&] { return system().GetWindowThreadProcessId(process.unowned, nullptr) == 0; }));
        // A window that has gone reads neutral and takes no more requests.
        EXPECT_FALSE(system().IsWindowVisible(process.unowned));
        EXPECT_EQ(system().GetClassName(process.unowned), "");
        EXPECT_EQ(system().GetWindowLong(process.unowned, kGwlHwndParent), 0);
        EXPECT_FALSE(system().PostMessage(process.unowned, kWmClose, 0, 0));
    }
}

TEST_P(WindowContract, TheEnumerationStopsWhenTheCallbackSaysSo) {
    world().StartWindowed(WindowKind::OwnedByHidden);
    int calls = 0;
    system().EnumWindows([&](WindowHandle) {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace vellmark::contract

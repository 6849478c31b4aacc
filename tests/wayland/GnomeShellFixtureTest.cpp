// SPDX-License-Identifier: MIT
// The headless GNOME Shell that the tests start: it answers Wayland clients
// and its session bus, and when it goes, nothing it started is left.
#include "tests/support/Await.h"
#include "tests/wayland/HeadlessGnomeShell.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace vellmark {
namespace {

using testing::HeadlessGnomeShell;

// Descriptors of every process descended from the given one.
std::vector<int> PidfdsOfDescendants(pid_t root) {
    std::vector<int> pidfds;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(
                 "/proc/" + std::to_string(parent) + "/task", error)) {
            std::ifstream children(task.path() / "children");
            for (pid_t child = 0; children >> child;) {
                const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
                if (pidfd >= 0)
                    pidfds.push_back(pidfd);
                parents.push_back(child);
            }
        }
    }
    return pidfds;
}

bool Ended(int pidfd) {
    pollfd ended{pidfd, POLLIN, 0};
    return ::poll(&ended, 1, 0) == 1;
}

// The services that its session bus starts daemonize; they go too.
TEST(HeadlessGnomeShellTest, EverythingItStartedEndsWithIt) {
    std::vector<int> pidfds;
    {
        HeadlessGnomeShell shell("");
        if (!shell.Started())
            GTEST_SKIP() << "GNOME Shell cannot start here: " << shell.Reason();
        // The shell's session has its buses and the shell, and more that
        // the shell had started by the time it answered.
        pidfds = PidfdsOfDescendants(::getpid());
        EXPECT_GE(pidfds.size(), 4u);
    }
    for (const int pidfd : pidfds) {
        EXPECT_TRUE(Ended(pidfd));
        ::close(pidfd);
    }
}

} // namespace
} // namespace vellmark

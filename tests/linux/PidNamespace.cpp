// SPDX-License-Identifier: MIT
#include "tests/linux/PidNamespace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellmark::testing {

// Runs a test body in a forked child and carries its result back as text through a pipe, closed on
// exec. RunInPidNamespace nests two such forks, and the text of the inner one passes through the
// outer one to the caller. The parent reads to the end of the pipe before it waits, since a child
// with a long message would block on a full pipe. ExpectCleanInPidNamespace turns the final text
// into a skip, a pass or a failure.
std::string RunForked(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return "cannot make a pipe";
    // fork copies unwritten stdio buffers, and the same text could then come out of both
    // processes.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "cannot fork";
    }
    if (child == 0) {
        ::close(fds[0]);
        std::string message;
        try {
            message = body();
        } catch (const std::exception& error) {
            // An exception must not leave this block, or the child would unwind into the caller's
            // test code.
            message = std::string("exception: ") + error.what();
        }
        for (std::size_t at = 0; at < message.size();) {
            const ssize_t n = ::write(fds[1], message.data() + at, message.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            message.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal may have sent nothing, and an empty text would read as success;
    // the added status turns it into a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        message += " (the child did not finish: status " + std::to_string(status) + ")";
    return message;
}

std::string RunInPidNamespace(const std::function<std::string()>& body) {
    // unshare moves only later children into the new namespace, not the caller. Doing it in a
    // forked child leaves the test process itself as it was.
    return RunForked([&] {
        if (::unshare(CLONE_NEWPID) != 0)
            return std::string("skip: no PID namespace: ") + std::strerror(errno);
        // The next child is process 1 of the namespace.
        return RunForked([&] {
            // The mounts are made private first, so that the new /proc does not spread to the
            // mount namespace outside.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                return std::string("skip: no private /proc: ") + std::strerror(errno);
            return body();
        });
    });
}

bool GiveNextPid(pid_t pid) {
    std::ofstream lastPid("/proc/sys/kernel/ns_last_pid");
    // The kernel goes on from the last PID given: to get 500 next, 499 is written.
    lastPid << pid - 1;
    // The stream buffers the number, so a refusal by the kernel shows in its state only after the
    // flush.
    lastPid.flush();
    return static_cast<bool>(lastPid);
}

void ExpectCleanInPidNamespace(const std::function<std::string()>& scenario) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a PID namespace";
    const std::string result = RunInPidNamespace(scenario);
    if (result.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}

} // namespace vellmark::testing

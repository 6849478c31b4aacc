// SPDX-License-Identifier: MIT
// Children of the benchmark's own to measure among, started by fork, of
// three kinds:
// - small: paused, with the few mappings of the benchmark itself;
// - desktop: paused, with about as many mappings as a desktop program
//   (some 260 lines of maps): 56 small files of their own, each mapped
//   as a library is, read-only, executable, read-only and writable;
// - busy: desktop maps, and one more page of memory every 1.5 s, so that
//   their memory size changes between two looks of a 2 s refresh.
// All are killed and reaped by End or when the group goes, and each dies
// with this program. The constructor returns once every child is set up.
#pragma once

#include "Measure.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vellmark::bench {

enum class ChildKind { kSmall, kDesktop, kBusy };

inline const char* NameOf(ChildKind kind) {
    return kind == ChildKind::kSmall ? "small" : kind == ChildKind::kDesktop ? "desktop" : "busy";
}

// "small", "desktop" or "busy"; small for anything else.
inline ChildKind KindNamed(std::string_view name) {
    return name == "desktop" ? ChildKind::kDesktop
           : name == "busy"  ? ChildKind::kBusy
                             : ChildKind::kSmall;
}

// The files that desktop-sized children map, in a folder of their own
// that goes with this object.
class DesktopLibraries {
public:
    static constexpr int kFiles = 56;
    static constexpr long kPage = 4096;

    DesktopLibraries() {
        char folder[] = "/tmp/vellmark-bench-libs-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            return;
        folder_ = folder;
        const std::string page(kPage * 4, '\x7f');
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = folder_ + "/libdesktop-part-" + std::to_string(i) + ".so.6";
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                if (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size()))
                    paths_.push_back(path);
                ::close(fd);
            }
        }
    }
    ~DesktopLibraries() {
        for (const std::string& path : paths_)
            ::unlink(path.c_str());
        if (!folder_.empty())
            ::rmdir(folder_.c_str());
    }
    DesktopLibraries(const DesktopLibraries&) = delete;
    DesktopLibraries& operator=(const DesktopLibraries&) = delete;

    // In a child: maps each file as the loader maps a library, four
    // mappings of differing rights next to one another. False on failure.
    bool MapAll() const {
        static constexpr int kRights[] = {PROT_READ, PROT_READ | PROT_EXEC, PROT_READ,
                                          PROT_READ | PROT_WRITE};
        for (const std::string& path : paths_) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            void* place = ::mmap(nullptr, 4 * kPage, PROT_NONE, MAP_PRIVATE, fd, 0);
            if (place == MAP_FAILED)
                return false;
            for (int part = 0; part < 4; ++part) {
                if (::mmap(static_cast<char*>(place) + part * kPage, kPage, kRights[part],
                           MAP_PRIVATE | MAP_FIXED, fd, part * kPage) == MAP_FAILED)
                    return false;
            }
            ::close(fd);
        }
        return true;
    }

private:
    std::string folder_;
    std::vector<std::string> paths_;
};

class PausedChildren {
public:
    explicit PausedChildren(int count, ChildKind kind = ChildKind::kSmall) {
        if (kind != ChildKind::kSmall)
            libraries_ = std::make_unique<DesktopLibraries>();
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        const pid_t parent = ::getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                // The parent may have gone before the signal was asked for.
                // (Not "the parent is 1": the benchmark may be the first
                // process of a PID namespace of its own.)
                if (::getppid() != parent)
                    ::_exit(0);
                ::close(ready[0]);
                if (libraries_ && !libraries_->MapAll())
                    ::_exit(1);
                const char byte = 'r';
                if (::write(ready[1], &byte, 1) != 1)
                    ::_exit(1);
                ::close(ready[1]);
                if (kind == ChildKind::kBusy)
                    GrowForever();
                for (;;)
                    ::pause();
            }
            if (pid < 0)
                break;
            pids_.push_back(pid);
        }
        ::close(ready[1]);
        // Every child says once it is set up, or closes its end by dying.
        char byte = 0;
        for (std::size_t seen = 0; seen < pids_.size();) {
            const ssize_t got = ::read(ready[0], &byte, 1);
            if (got == 1)
                ++seen;
            else if (got == 0 || errno != EINTR)
                break;
        }
        ::close(ready[0]);
    }
    ~PausedChildren() { End(); }
    PausedChildren(const PausedChildren&) = delete;
    PausedChildren& operator=(const PausedChildren&) = delete;
    std::size_t Count() const { return pids_.size(); }
    void End() {
        for (const pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
        pids_.clear();
    }

private:
    // One more page, used, every 1.5 s, starting at a random moment so
    // that the children do not all wake together.
    [[noreturn]] static void GrowForever() {
        ::srand(static_cast<unsigned>(::getpid()));
        timespec pause{0, (::rand() % 1500) * 1000000L};
        for (;;) {
            ::nanosleep(&pause, nullptr);
            pause = {1, 500000000L};
            void* page = ::mmap(nullptr, DesktopLibraries::kPage, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (page != MAP_FAILED)
                std::memset(page, 1, DesktopLibraries::kPage);
        }
    }

    std::unique_ptr<DesktopLibraries> libraries_;
    std::vector<pid_t> pids_;
};

// As many children of a kind as bring the processes to about total.
class PausedChildrenUpTo : public PausedChildren {
public:
    explicit PausedChildrenUpTo(int total, ChildKind kind = ChildKind::kSmall)
        : PausedChildren(ExtraFor(total), kind) {}
};

} // namespace vellmark::bench

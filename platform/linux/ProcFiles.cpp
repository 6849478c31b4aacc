// SPDX-License-Identifier: MIT
#include "platform/linux/ProcFiles.h"

#include "platform/linux/NumberFields.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace vellmark::linux_backend {

namespace {

// Holds stat, status and auxv of an ordinary process in one read.
constexpr std::size_t kCommonFileSize = 4096;
// Link targets are at most a page as the kernel makes them; the bound
// only keeps a kernel that gives more from growing the buffer for ever.
constexpr std::size_t kLinkStart = 4096;
constexpr std::size_t kLinkLimit = 1 << 20;

} // namespace

UniqueFd OpenProcDir(std::int32_t pid) {
    return OpenProcDir(-1, pid);
}

UniqueFd OpenProcDir(int proc, std::int32_t pid) {
    char path[32];
    if (proc >= 0)
        std::snprintf(path, sizeof path, "%d", static_cast<int>(pid));
    else
        std::snprintf(path, sizeof path, "/proc/%d", static_cast<int>(pid));
    return UniqueFd(::openat(proc >= 0 ? proc : AT_FDCWD, path, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::optional<std::string_view> ProcFileReader::Read(int dirFd, const char* name) {
    UniqueFd fd;
    return Read(dirFd, name, fd);
}

std::optional<std::string_view> ProcFileReader::Read(int dirFd, const char* name, UniqueFd& kept) {
    kept = UniqueFd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC));
    if (!kept)
        return std::nullopt;
    return ReadAgain(kept.Get());
}

std::optional<std::string_view> ProcFileReader::ReadAgain(int fd) {
    if (buffer_.size() < kCommonFileSize)
        buffer_.resize(kCommonFileSize);
    // The kernel hands such a file out from the text it made whole, so a
    // read that leaves room has reached the end; a full one may not have.
    // Each read names its offset, so a kept file needs no seek.
    std::size_t used = 0;
    for (;;) {
        if (used == buffer_.size())
            buffer_.resize(buffer_.size() * 2);
        const ssize_t n =
            ::pread(fd, buffer_.data() + used, buffer_.size() - used, static_cast<off_t>(used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        used += static_cast<std::size_t>(n);
        if (n == 0 || used < buffer_.size())
            break;
    }
    return std::string_view(buffer_.data(), used);
}

void ProcFileReader::Release() {
    if (buffer_.size() > kCommonFileSize)
        std::vector<char>().swap(buffer_);
}

bool ReadWhole(int fd, std::string& text) {
    text.clear();
    if (text.capacity() < 16384)
        text.reserve(16384);
    std::size_t used = 0;
    for (;;) {
        if (used == text.capacity())
            text.reserve(text.capacity() * 2);
        text.resize(text.capacity());
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            text.clear();
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    text.resize(used);
    return true;
}

UniqueFd OpenForReading(int dirFd, const char* name) {
    return UniqueFd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC));
}

bool ReadProcLink(int dirFd, const char* name, std::string& target) {
    // readlink cuts a long target silently: a target that fills the
    // buffer may be longer, so it is read again into a larger one. The
    // target is copied out at its own size, as it is kept per process.
    char first[kLinkStart];
    ssize_t n = ::readlinkat(dirFd, name, first, sizeof first);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof first) {
        target.assign(first, static_cast<std::size_t>(n));
        return true;
    }
    std::string larger;
    for (std::size_t size = 2 * kLinkStart; n >= 0 && size <= kLinkLimit; size *= 2) {
        larger.resize(size);
        n = ::readlinkat(dirFd, name, larger.data(), size);
        if (n >= 0 && static_cast<std::size_t>(n) < size) {
            target.assign(larger, 0, static_cast<std::size_t>(n));
            return true;
        }
    }
    target.clear();
    if (n >= 0)
        errno = ENAMETOOLONG;
    return false;
}

std::vector<std::int32_t> ThreadIds(int procDirFd) {
    std::vector<std::int32_t> ids;
    const int taskFd = ::openat(procDirFd, "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (taskFd < 0)
        return ids;
    const std::unique_ptr<DIR, int (*)(DIR*)> tasks(::fdopendir(taskFd),
                                                    [](DIR* dir) { return ::closedir(dir); });
    if (!tasks) {
        ::close(taskFd);
        return ids;
    }
    while (const dirent* entry = ::readdir(tasks.get())) {
        std::int32_t tid = 0;
        if (ParseNumber(std::string_view(entry->d_name), tid))
            ids.push_back(tid);
    }
    return ids;
}

} // namespace vellmark::linux_backend

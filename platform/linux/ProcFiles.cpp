#include "platform/linux/ProcFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace vellmark::linux_backend {

UniqueFd OpenProcDir(std::int32_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d", static_cast<int>(pid));
    return UniqueFd(::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

long ReadProcFile(int dirFd, const char* name, std::span<char> buffer) {
    UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC));
    if (!fd)
        return -1;
    // These files come whole from one read when the buffer holds them: a
    // read that leaves room has reached the end.
    std::size_t used = 0;
    while (used < buffer.size()) {
        const ssize_t n = ::read(fd.Get(), buffer.data() + used, buffer.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        used += static_cast<std::size_t>(n);
        if (n == 0 || used < buffer.size())
            break;
    }
    return static_cast<long>(used);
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
    char buffer[4096];
    const ssize_t n = ::readlinkat(dirFd, name, buffer, sizeof buffer);
    if (n < 0)
        return false;
    target.assign(buffer, static_cast<std::size_t>(n));
    return true;
}

} // namespace vellmark::linux_backend

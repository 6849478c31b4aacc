// SPDX-License-Identifier: MIT
// The whole text of a file that may go at any moment, such as one of
// another process's /proc files: "" when it cannot be read. (A standard
// file stream throws when a read fails, as one of a process that has just
// ended does.)
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vellmark::testing {

inline std::string ReadVanishingFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            text.clear();
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

} // namespace vellmark::testing

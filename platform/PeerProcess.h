// SPDX-License-Identifier: MIT
// Whether the process at the far end of a connected Unix socket (for a
// client's socket: the server that listens there) runs: it is seen from
// this program's PID namespace and is neither stopped, by a signal or a
// debugger, nor gone. A display server that runs may be slow to answer; a
// stopped one cannot answer at all. Linux only.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace vellmark {

// The PID, in this program's PID namespace, of the process at the far end
// as the kernel kept it when the connection was made (SO_PEERCRED); 0 when
// none is seen from here.
inline pid_t PeerProcessId(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid <= 0)
        return 0;
    return peer.pid;
}

// Whether the process with that PID in this program's PID namespace runs.
inline bool ProcessRuns(pid_t pid) {
    if (pid <= 0)
        return false;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    // The name is at most 64 bytes: its end and the state come early.
    char text[256];
    const ssize_t got = ::read(file, text, sizeof text);
    ::close(file);
    if (got <= 0)
        return false;
    const std::string_view stat(text, static_cast<std::size_t>(got));
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string_view::npos || nameEnd + 2 >= stat.size())
        return false;
    const char state = stat[nameEnd + 2];
    return state != 'T' && state != 't' && state != 'Z' && state != 'X';
}

inline bool PeerProcessRuns(int fd) {
    return ProcessRuns(PeerProcessId(fd));
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
// What the system, not the X server, can tell of the processes behind the
// server's client connections. The server names a client's process by the
// PID it saw connect; only the system can say whether that PID means the
// same here and whether the process holds such a connection.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellmark::x11 {

class ClientProcesses {
public:
    virtual ~ClientProcesses() = default;

    // For this program's own connection to the server, on socket fd: the
    // names the server's listener is known by ("/path", "@abstract"), when
    // the process at the other end runs in this program's PID namespace;
    // empty otherwise (a server elsewhere, over TCP, or one that cannot be
    // told), and then no PID that the server reports names a process here.
    virtual std::vector<std::string> ListenerNames(int connectionFd) = 0;

    // How many sockets the process with this PID holds connected to a
    // listener known by one of names; -1 when that cannot be told.
    virtual int ConnectionsHeldBy(std::int32_t pid, std::span<const std::string> names) = 0;
};

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
// What the system, not the X server, can tell of the processes behind the
// server's client connections. The server names a client's process by the
// PID that made the connection; only the system can say whether that PID
// means the same here and whether the process holds that connection.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vellmark::x11 {

// A listening socket as the kernel knows it: its name ("/path" or
// "@abstract") and, for one bound in the file system, the device and
// inode of its file, which no other listener of that name shares.
struct ListenerSocket {
    std::string name;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const ListenerSocket&) const = default;
};

class ClientProcesses {
public:
    virtual ~ClientProcesses() = default;

    // For this program's own connection to the server, on socket fd: the
    // server's listening sockets (the one reached, and the other form of
    // its name where the same server listens there too), when the server
    // runs in this program's PID namespace; empty otherwise (a server
    // elsewhere, over TCP, or one that cannot be told), and then no PID
    // that the server reports names a process here.
    virtual std::vector<ListenerSocket> ListenerOf(int connectionFd) = 0;

    // clientsOfPid: each PID the server names, with how many of its
    // clients it names it for. The PIDs whose process holds exactly that
    // many connections to the listener; none at all when some connection
    // to the listener is held by none of them, or by two, or when that
    // cannot be told: then which connection is whose cannot be known.
    virtual std::unordered_set<std::int32_t>
    Holders(std::span<const ListenerSocket> listener,
            const std::unordered_map<std::int32_t, int>& clientsOfPid) = 0;
};

} // namespace vellmark::x11

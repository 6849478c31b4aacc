// SPDX-License-Identifier: MIT
// Whose a window is. A window is a process's only when that process holds
// the connection of the client that made the window:
// - the server's PIDs count only when this program's own connection
//   reaches a server in its PID namespace (ClientProcesses) and the server
//   reports that connection under this program's own PID;
// - the process with the client's PID must hold a socket connected to the
//   server's listener, and at least as many as the server has clients
//   under that PID (a client that forked after connecting and whose parent
//   is gone keeps the PID the parent had, which another process may have
//   now);
// - a client's own claims (_NET_WM_PID) count for nothing; a client the
//   server knows no PID of (TCP) is nobody's.
// What cannot be established is owned by no process.
#pragma once

#include "platform/x11/ClientProcesses.h"
#include "platform/x11/ClientTable.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellmark::x11 {

class WindowOwners {
public:
    // No owner for any window.
    WindowOwners() = default;
    // ownBase: this program's own connection's resource base. clients may be
    // null (then no owner for any window).
    WindowOwners(ClientTable table, std::uint32_t ownBase, std::span<const std::string> names,
                 ClientProcesses* clients);

    // The PID of the process that holds the connection that made the
    // window; 0 when that cannot be established.
    std::int32_t OwnerOf(std::uint32_t window);

private:
    ClientTable table_;
    std::vector<std::string> names_;
    ClientProcesses* clients_ = nullptr;
    // Whether each PID asked about holds its clients' connections.
    std::unordered_map<std::int32_t, bool> holds_;
};

} // namespace vellmark::x11

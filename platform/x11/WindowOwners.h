// SPDX-License-Identifier: MIT
// Whose a window is. The server names the PID that made the client
// connection the window came from; a window is that process's only when it
// holds that very connection:
// - the server's PIDs count only when this program's own connection
//   reaches a server in its PID namespace (ClientProcesses) and the server
//   reports that connection under this program's own PID;
// - the process with the client's PID must hold exactly as many
//   connections to the server's listener as the server has clients under
//   that PID, and every connection to the listener must be held by such a
//   process: a connection held by any other (inherited from a parent that
//   made it and exited, passed on, its PID given to another process) might
//   be any client's, so then no window is anybody's;
// - a client's own claims (_NET_WM_PID) count for nothing; a client the
//   server knows no PID of (TCP) is nobody's.
#pragma once

#include "platform/x11/ClientProcesses.h"
#include "platform/x11/ClientTable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace vellmark::x11 {

class WindowOwners {
public:
    // No owner for any window.
    WindowOwners() = default;
    // ownBase: this program's own connection's resource base. clients may be
    // null (then no owner for any window).
    WindowOwners(ClientTable table, std::uint32_t ownBase, std::span<const ListenerSocket> listener,
                 ClientProcesses* clients);

    // The PID of the process that holds the connection that made the
    // window; 0 when that cannot be established.
    std::int32_t OwnerOf(std::uint32_t window);

private:
    ClientTable table_;
    std::vector<ListenerSocket> listener_;
    ClientProcesses* clients_ = nullptr;
    // Asked of the system once, at the first window asked about.
    std::optional<std::unordered_set<std::int32_t>> holders_;
};

} // namespace vellmark::x11

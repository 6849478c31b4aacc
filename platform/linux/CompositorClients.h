// SPDX-License-Identifier: MIT
// The kernel's side of telling whose a Wayland compositor's window is. The
// compositor names the PID that made a client's connection, and tells no
// more of the connection; a connection can be handed to a child (the
// WAYLAND_SOCKET way of launching), whose windows are then named after the
// launcher. So a process counts as the client of the windows named after
// it only when it holds exactly one connection to the compositor's
// listening socket (known by its file, not its name), and no process
// descended from it, named for no window itself, holds one: that one could
// be the connection the windows came from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellmark::linux_backend {

// procDirFd: the /proc directory of the very process that has pid.
// socketPath: the compositor's listening socket; named: the PIDs the
// compositor names for windows.
bool IsSoleCompositorClient(const std::string& socketPath, int procDirFd, std::int32_t pid,
                            const std::vector<std::int32_t>& named);

} // namespace vellmark::linux_backend

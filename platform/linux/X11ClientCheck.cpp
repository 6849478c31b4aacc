// SPDX-License-Identifier: MIT
#include "platform/linux/X11ClientCheck.h"

#include "platform/linux/ProcFiles.h"
#include "platform/linux/SocketConnections.h"

namespace vellmark::linux_backend {

// Finds the names of the listener behind a connection and counts a process's sockets on them,
// leaving the count to count_, so that whoever constructs the object decides how a PID leads to a
// /proc directory.
X11ClientCheck::X11ClientCheck(HolderCount count) : count_(std::move(count)) {}

std::vector<std::string> X11ClientCheck::ListenerNames(int connectionFd) {
    const auto name = PeerName(connectionFd);
    if (!name || !PeerSharesOurPidNamespace(connectionFd))
        return {};
    return NameForms(*name);
}

int X11ClientCheck::ConnectionsHeldBy(std::int32_t pid, std::span<const std::string> names) {
    // The empty list that ListenerNames gives on failure ends here as -1, not as 0.
    return pid > 0 && !names.empty() ? count_(pid, names) : -1;
}

int X11ClientCheck::CountOfCurrentHolder(std::int32_t pid, std::span<const std::string> names) {
    const UniqueFd directory = OpenProcDir(pid);
    return directory ? ConnectionsTo(directory.Get(), names) : -1;
}

} // namespace vellmark::linux_backend

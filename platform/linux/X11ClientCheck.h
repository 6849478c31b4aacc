// SPDX-License-Identifier: MIT
// The kernel's side of telling whose an X client connection is: whether the
// server runs in this program's PID namespace, and which sockets a process
// holds connected to the server's listener (SocketConnections.h).
#pragma once

#include "platform/x11/ClientProcesses.h"

#include <functional>

namespace vellmark::linux_backend {

class X11ClientCheck final : public x11::ClientProcesses {
public:
    // Gives the count of ConnectionsTo for the process with this PID, read
    // through the /proc directory of the very process this program means by
    // it; -1 when that cannot be told.
    using HolderCount = std::function<int(std::int32_t pid, std::span<const std::string> names)>;

    // By default, the process that has the PID now.
    explicit X11ClientCheck(HolderCount count = CountOfCurrentHolder);

    std::vector<std::string> ListenerNames(int connectionFd) override;
    int ConnectionsHeldBy(std::int32_t pid, std::span<const std::string> names) override;

    static int CountOfCurrentHolder(std::int32_t pid, std::span<const std::string> names);

private:
    HolderCount count_;
};

} // namespace vellmark::linux_backend

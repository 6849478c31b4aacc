// SPDX-License-Identifier: MIT
// The kernel's side of telling whose an X client connection is: whether the
// server runs in this program's PID namespace, which listening sockets are
// the server's (by the socket's file, not its name), and which processes
// hold the connections to them (SocketConnections.h, UnixSocketTable.h).
#pragma once

#include "platform/linux/ProcFiles.h"
#include "platform/linux/UniqueFd.h"
#include "platform/x11/ClientProcesses.h"

#include <functional>
#include <optional>

namespace vellmark::linux_backend {

class X11ClientCheck final : public x11::ClientProcesses {
public:
    // The /proc directory of the very process this program means by the
    // PID; none when it does not run.
    using DirectoryOfProcess = std::function<UniqueFd(std::int32_t)>;

    // By default, of the process that has the PID now.
    explicit X11ClientCheck(DirectoryOfProcess directoryOf = [](std::int32_t pid) {
        return OpenProcDir(pid);
    });

    std::vector<x11::ListenerSocket> ListenerOf(int connectionFd) override;
    std::unordered_set<std::int32_t>
    Holders(std::span<const x11::ListenerSocket> listener,
            const std::unordered_map<std::int32_t, int>& clientsOfPid) override;

private:
    DirectoryOfProcess directoryOf_;
};

} // namespace vellmark::linux_backend

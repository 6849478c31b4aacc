// SPDX-License-Identifier: MIT
// How many of a process's sockets are connected to a listening socket: the
// kernel's own account, which no client can forge.
#pragma once

#include <span>
#include <string>

namespace vellmark::linux_backend {

// Names of one listening socket: "/path" or "@abstract". procDirFd is the
// process's /proc directory. -1 when it cannot be told (the process's
// descriptors cannot be read, or the kernel gives no socket list).
int ConnectionsTo(int procDirFd, std::span<const std::string> names);

} // namespace vellmark::linux_backend

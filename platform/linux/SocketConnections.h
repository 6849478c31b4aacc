// SPDX-License-Identifier: MIT
// Which Unix sockets a process holds connected to a given listener, as the
// kernel tells it: the process's descriptors in /proc, and the sockets'
// peers and names from the socket diagnostics of netlink. Nothing here is
// taken from what the process itself says.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vellmark::linux_backend {

// Calls each with the inode number of every socket among the descriptors
// of the process whose /proc directory is procDirFd, in the order of the
// descriptors' numbers, until it returns false; false when they cannot be
// read.
bool ForEachSocketInode(int procDirFd, const std::function<bool(std::uint32_t)>& each);
// All of them; nothing when they cannot be read.
std::optional<std::vector<std::uint32_t>> SocketInodes(int procDirFd);

// Names of one listening socket: "/path" or "@abstract".
// The number of sockets that the process whose /proc directory is procDirFd
// holds connected to a listener bound at one of names; -1 when that cannot
// be told (its fds unreadable, netlink refused). A connection that the
// listener has not accepted yet does not count: its far end is no socket
// of the listener's process yet.
int ConnectionsTo(int procDirFd, std::span<const std::string> names);

// The displays that a process is connected to, as the kernel shows its
// sockets: Unix connections to the listener of an X server (any display
// number, its path or abstract name) or of a Wayland compositor, and TCP
// connections to an X server's port.
struct DisplayConnections {
    // False when its descriptors or the kernel's socket lists could not be
    // read: then it may be connected to any display.
    bool told = false;
    // The listeners' names, one entry a connection.
    std::vector<std::string> x11;
    std::vector<std::string> wayland;
    int x11OverTcp = 0;
    bool Any() const { return !x11.empty() || !wayland.empty() || x11OverTcp != 0; }
};

// Of the process whose /proc directory is procDirFd. A Wayland listener is
// one whose file is named as compositors name theirs (wayland-N), or one
// of compositorNames.
DisplayConnections DisplayConnectionsOf(int procDirFd,
                                        std::span<const std::string> compositorNames);

// Whether name is the listener of an X server: /tmp/.X11-unix/XN, as a path
// or an abstract name.
bool IsX11ListenerName(std::string_view name);

// The name of the socket that the Unix socket fd is connected to: "/path"
// or "@abstract"; nothing when fd is no connected Unix socket or its peer
// has no name.
std::optional<std::string> PeerName(int fd);

// The names under which one display's listener is known: a path and the
// abstract name of the same text are one listener (X servers bind both).
std::vector<std::string> NameForms(std::string_view name);

// The PID, in this program's PID namespace, of the process at the other end
// of the connected Unix socket fd (as it was when the connection was made);
// 0 when none is seen from here.
pid_t PeerPid(int fd);

// Whether the process at the other end of the connected Unix socket fd runs
// in this program's own PID namespace, as the kernel's list of its PIDs in
// each namespace tells (/proc/PID/status, NSpid); false when that cannot be
// told.
bool PeerSharesOurPidNamespace(int fd);

} // namespace vellmark::linux_backend

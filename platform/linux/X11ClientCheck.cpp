// SPDX-License-Identifier: MIT
#include "platform/linux/X11ClientCheck.h"

#include "platform/linux/ProcFiles.h"
#include "platform/linux/SocketConnections.h"
#include "platform/linux/UnixSocketTable.h"
#include "platform/x11/ServerProbe.h"

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace vellmark::linux_backend {

namespace {

x11::ListenerSocket ListenerOfAcceptedEnd(const UnixSocketTable::Facts& facts) {
    return {facts.name, facts.device, facts.inode};
}

// A connection to the listener named name ("/path" or "@abstract"),
// without waiting; none when nothing listens there or its queue is full.
UniqueFd ConnectTo(std::string_view name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const bool abstract = name.starts_with('@');
    if (name.size() >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path, name.data(), name.size());
    if (abstract)
        address.sun_path[0] = '\0';
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 0 : 1));
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket || ::connect(socket.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0)
        return {};
    return socket;
}

// The other form of the listener's name, where the process that listens
// there is the one that listens at the name this connection reached: X
// servers bind both a path and the abstract name of the same text, and a
// clients reaches either. A path is known by its file.
std::optional<x11::ListenerSocket> OtherFormOfTheSameServer(int connectionFd,
                                                            std::string_view reached) {
    const std::string other = NameForms(reached).back();
    const pid_t server = PeerPid(connectionFd);
    const UniqueFd probe = ConnectTo(other);
    if (server <= 0 || !probe || PeerPid(probe.Get()) != server)
        return std::nullopt;
    // The server would list the probe among its clients, under this
    // program's PID, until it noticed the probe gone: it is ended the
    // server's own way.
    x11::AwaitRefusedSetup(probe.Get(), DeadlineFromNow());
    if (other.starts_with('@'))
        return x11::ListenerSocket{other, 0, 0};
    // The file the probe reached was found by this path a moment ago; only
    // its owner or root could have put another in its place since.
    struct stat file {};
    if (::stat(other.c_str(), &file) != 0 || !S_ISSOCK(file.st_mode))
        return std::nullopt;
    return x11::ListenerSocket{other, file.st_dev, file.st_ino};
}

bool IsOneOf(const x11::ListenerSocket& socket, std::span<const x11::ListenerSocket> listener) {
    return std::find(listener.begin(), listener.end(), socket) != listener.end();
}

} // namespace

X11ClientCheck::X11ClientCheck(DirectoryOfProcess directoryOf)
    : directoryOf_(std::move(directoryOf)) {}

std::vector<x11::ListenerSocket> X11ClientCheck::ListenerOf(int connectionFd) {
    struct stat own {};
    const auto name = PeerName(connectionFd);
    if (!name || !PeerSharesOurPidNamespace(connectionFd) || ::fstat(connectionFd, &own) != 0)
        return {};
    const auto otherForm = OtherFormOfTheSameServer(connectionFd, *name);
    const auto table = UnixSocketTable::Read();
    const auto* ours = table ? table->Find(static_cast<std::uint32_t>(own.st_ino)) : nullptr;
    const auto* accepted = ours && ours->peer != 0 ? table->Find(ours->peer) : nullptr;
    if (!accepted || accepted->name != *name)
        return {};
    std::vector<x11::ListenerSocket> listener{ListenerOfAcceptedEnd(*accepted)};
    if (otherForm)
        listener.push_back(*otherForm);
    return listener;
}

std::unordered_set<std::int32_t>
X11ClientCheck::Holders(std::span<const x11::ListenerSocket> listener,
                        const std::unordered_map<std::int32_t, int>& clientsOfPid) {
    const auto table = UnixSocketTable::Read();
    if (listener.empty() || !table)
        return {};
    // The client ends of the connections to the listener: the sockets
    // whose far end is one of its accepted ends.
    std::unordered_set<std::uint32_t> connections;
    for (const auto& [inode, facts] : table->All()) {
        const auto* peer = facts.peer != 0 ? table->Find(facts.peer) : nullptr;
        if (peer && IsOneOf(ListenerOfAcceptedEnd(*peer), listener))
            connections.insert(inode);
    }
    // Each named process is read until it shows its share: that is all a
    // client holds of its own, and a client holding thousands of other
    // sockets then costs little. A connection it holds beyond its share
    // stays without a holder, unless another named process holds it too,
    // which no reading of two processes' descriptors could tell from a
    // connection shared after a fork.
    std::unordered_map<std::uint32_t, std::int32_t> holderOf;
    std::unordered_set<std::int32_t> holders;
    for (const auto& [pid, clients] : clientsOfPid) {
        const UniqueFd directory = pid > 0 ? directoryOf_(pid) : UniqueFd();
        int found = 0;
        bool shared = false;
        const bool read =
            directory && ForEachSocketInode(directory.Get(), [&](std::uint32_t inode) {
                if (!connections.contains(inode))
                    return true;
                const auto [holder, first] = holderOf.emplace(inode, pid);
                if (!first && holder->second == pid)
                    return true; // a second descriptor of one socket
                shared = !first;
                return !shared && ++found < clients;
            });
        // Connections held by a process that is not the client they are
        // named for, or by two.
        if (shared || (found != 0 && (!read || found != clients)))
            return {};
        if (found == clients)
            holders.insert(pid);
    }
    if (holderOf.size() != connections.size())
        return {};
    return holders;
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
#include "platform/linux/SocketConnections.h"

#include "platform/PeerProcess.h"
#include "platform/linux/NumberFields.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/UniqueFd.h"
#include "platform/linux/UnixSocketTable.h"
#include "platform/x11/ListenerName.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vellmark::linux_backend {

namespace {

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Calls each with the socket inode numbers among the descriptors listed in
// an fd directory (of a process or of one of its threads), in the order of
// the descriptors' numbers, until it returns false. How many descriptors
// were listed; nothing when the directory cannot be read.
std::optional<std::size_t> ScanDescriptorsIn(int dirFd, const char* fdDirectory,
                                             const std::function<bool(std::uint32_t)>& each) {
    const int fdDirFd = ::openat(dirFd, fdDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDirFd < 0)
        return std::nullopt;
    const std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fdDirFd));
    if (!dir) {
        ::close(fdDirFd);
        return std::nullopt;
    }
    std::size_t count = 0;
    constexpr std::string_view prefix = "socket:[";
    for (;;) {
        // Only readdir's own error counts: a descriptor closed between the
        // listing and its readlink leaves errno set, and is merely skipped.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr)
            break;
        if (entry->d_name[0] == '.')
            continue;
        ++count;
        char target[64];
        const ssize_t length =
            ::readlinkat(::dirfd(dir.get()), entry->d_name, target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
            continue; // closed meanwhile, or no socket
        const std::string_view link(target, static_cast<std::size_t>(length));
        if (!link.starts_with(prefix) || !link.ends_with(']'))
            continue;
        std::uint32_t inode = 0;
        const char* first = link.data() + prefix.size();
        const char* last = link.data() + link.size() - 1;
        const auto parsed = std::from_chars(first, last, inode);
        if (parsed.ec == std::errc() && parsed.ptr == last && !each(inode))
            return count;
    }
    if (errno != 0)
        return std::nullopt;
    return count;
}

} // namespace

// A process whose main thread has exited while others run shows no
// descriptors there: its threads share one table, which any live thread
// shows.
bool ForEachSocketInode(int procDirFd, const std::function<bool(std::uint32_t)>& each) {
    const auto count = ScanDescriptorsIn(procDirFd, "fd", each);
    if (!count)
        return false;
    if (*count != 0)
        return true;
    for (const std::int32_t tid : ThreadIds(procDirFd)) {
        const std::string threadFds = "task/" + std::to_string(tid) + "/fd";
        if (ScanDescriptorsIn(procDirFd, threadFds.c_str(), each).value_or(0) != 0)
            return true;
    }
    return true;
}

std::optional<std::vector<std::uint32_t>> SocketInodes(int procDirFd) {
    std::vector<std::uint32_t> inodes;
    if (!ForEachSocketInode(procDirFd, [&](std::uint32_t inode) {
            inodes.push_back(inode);
            return true;
        }))
        return std::nullopt;
    return inodes;
}

namespace {

// The names of the listeners that the sockets are connected to: the name
// the far end carries (an accepted socket carries its listener's), one
// entry a connection; sockets that are no connected Unix socket give none.
std::vector<std::string> UnixPeerNames(const UnixSocketTable& table,
                                       std::span<const std::uint32_t> inodes) {
    std::vector<std::string> names;
    for (const std::uint32_t inode : inodes) {
        const auto* own = table.Find(inode);
        const auto* peer = own && own->peer != 0 ? table.Find(own->peer) : nullptr;
        if (peer && !peer->name.empty())
            names.push_back(peer->name);
    }
    return names;
}

} // namespace

int ConnectionsTo(int procDirFd, std::span<const std::string> names) {
    const auto inodes = SocketInodes(procDirFd);
    if (!inodes)
        return -1;
    if (inodes->empty())
        return 0;
    const auto table = UnixSocketTable::Read();
    if (!table)
        return -1;
    int connections = 0;
    for (const std::string& peer : UnixPeerNames(*table, *inodes))
        connections += std::find(names.begin(), names.end(), peer) != names.end() ? 1 : 0;
    return connections;
}

namespace {

// X servers listen on TCP port 6000 plus the display number.
constexpr unsigned kFirstX11Port = 6000;
constexpr unsigned kLastX11Port = 6063;

bool IsWaylandListenerName(std::string_view name, std::span<const std::string> compositorNames) {
    if (std::find(compositorNames.begin(), compositorNames.end(), name) != compositorNames.end())
        return true;
    const auto slash = name.rfind('/');
    return !name.starts_with('@') && slash != std::string_view::npos &&
           name.substr(slash + 1).starts_with("wayland-");
}

// How many of the sockets are TCP connections to an X server's port, from
// the process's own view of its network namespace (net/tcp and net/tcp6);
// nothing when a list cannot be read.
std::optional<int> X11TcpConnections(int procDirFd, std::span<const std::uint32_t> inodes) {
    int connections = 0;
    for (const char* list : {"net/tcp", "net/tcp6"}) {
        const UniqueFd file = OpenForReading(procDirFd, list);
        std::string text;
        if (!file || !ReadWhole(file.Get(), text))
            return std::nullopt;
        std::string_view rest = text;
        rest.remove_prefix(std::min(rest.size(), rest.find('\n') + 1)); // the heading
        while (!rest.empty()) {
            const auto end = std::min(rest.size(), rest.find('\n'));
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(std::min(rest.size(), end + 1));
            // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
            std::string_view fields[10];
            std::size_t count = 0;
            while (count < 10 && NextField(line, fields[count]))
                ++count;
            const auto colon = count == 10 ? fields[2].rfind(':') : std::string_view::npos;
            if (colon == std::string_view::npos)
                continue;
            unsigned port = 0;
            std::uint32_t inode = 0;
            const std::string_view portText = fields[2].substr(colon + 1);
            if (std::from_chars(portText.data(), portText.data() + portText.size(), port, 16).ec !=
                    std::errc() ||
                std::from_chars(fields[9].data(), fields[9].data() + fields[9].size(), inode).ec !=
                    std::errc())
                continue;
            if (port >= kFirstX11Port && port <= kLastX11Port &&
                std::find(inodes.begin(), inodes.end(), inode) != inodes.end())
                ++connections;
        }
    }
    return connections;
}

// How many of the sockets are Unix sockets of the process's own network
// namespace (net/unix); nothing when the list cannot be read.
std::optional<int> UnixSocketsAmong(int procDirFd, std::span<const std::uint32_t> inodes) {
    const UniqueFd file = OpenForReading(procDirFd, "net/unix");
    std::string text;
    if (!file || !ReadWhole(file.Get(), text))
        return std::nullopt;
    int count = 0;
    // Num RefCount Protocol Flags Type St Inode [Path]: the inode is the
    // seventh field.
    for (std::string_view rest = text; !rest.empty();) {
        const auto end = std::min(rest.size(), rest.find('\n'));
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(rest.size(), end + 1));
        std::string_view field;
        for (int i = 0; i < 7; ++i)
            if (!NextField(line, field)) {
                field = {};
                break;
            }
        std::uint32_t inode = 0;
        if (!field.empty() &&
            std::from_chars(field.data(), field.data() + field.size(), inode).ec == std::errc() &&
            std::find(inodes.begin(), inodes.end(), inode) != inodes.end())
            ++count;
    }
    return count;
}

} // namespace

bool IsX11ListenerName(std::string_view name) {
    return x11::DisplayNumberOfListener(name).has_value();
}

DisplayConnections DisplayConnectionsOf(int procDirFd,
                                        std::span<const std::string> compositorNames) {
    DisplayConnections connections;
    const auto inodes = SocketInodes(procDirFd);
    if (!inodes)
        return connections;
    if (!inodes->empty()) {
        const auto table = UnixSocketTable::Read();
        if (!table)
            return connections;
        for (std::string& name : UnixPeerNames(*table, *inodes)) {
            if (IsX11ListenerName(name))
                connections.x11.push_back(std::move(name));
            else if (IsWaylandListenerName(name, compositorNames))
                connections.wayland.push_back(std::move(name));
        }
        // The sockets that are no Unix socket of this network namespace:
        // TCP ones, or Unix ones of the process's own namespace (a
        // sandbox), whose far ends cannot be seen from here.
        std::vector<std::uint32_t> others;
        for (const std::uint32_t inode : *inodes)
            if (!table->Find(inode))
                others.push_back(inode);
        if (!others.empty()) {
            const auto hidden = UnixSocketsAmong(procDirFd, others);
            const auto overTcp = X11TcpConnections(procDirFd, others);
            if (!hidden || *hidden != 0 || !overTcp)
                return connections;
            connections.x11OverTcp = *overTcp;
        }
    }
    connections.told = true;
    return connections;
}

std::optional<std::string> PeerName(int fd) {
    sockaddr_un address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sun_family != AF_UNIX || length > sizeof address)
        return std::nullopt;
    const std::size_t pathLength =
        length - std::min<std::size_t>(length, offsetof(sockaddr_un, sun_path));
    std::string name = NameOfAddress(address.sun_path, pathLength);
    if (name.empty())
        return std::nullopt;
    return name;
}

std::vector<std::string> NameForms(std::string_view name) {
    if (name.empty())
        return {};
    if (name.front() == '@')
        return {std::string(name), std::string(name.substr(1))};
    return {std::string(name), "@" + std::string(name)};
}

pid_t PeerPid(int fd) {
    // A listening socket tells its own creator's PID.
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return 0;
    return PeerProcessId(fd);
}

namespace {

// How many PID namespaces, from the one of this /proc down, the process of
// the directory is in; 0 when that cannot be read.
std::size_t NamespaceDepth(int dirFd) {
    const UniqueFd status = OpenForReading(dirFd, "status");
    std::string text;
    if (!status || !ReadWhole(status.Get(), text))
        return 0;
    const auto at = text.find("\nNSpid:");
    if (at == std::string::npos)
        return 0;
    const auto end = text.find('\n', at + 1);
    const std::string_view line =
        std::string_view(text).substr(at + 7, end == std::string::npos ? end : end - at - 7);
    std::size_t depth = 0;
    bool inNumber = false;
    for (const char c : line) {
        const bool digit = c >= '0' && c <= '9';
        if (digit && !inNumber)
            ++depth;
        inNumber = digit;
    }
    return depth;
}

} // namespace

bool PeerSharesOurPidNamespace(int fd) {
    // The peer is seen from here, so its namespace is ours or one below
    // ours; at the same depth it is ours.
    const pid_t peer = PeerPid(fd);
    if (peer <= 0)
        return false;
    const UniqueFd peerDir = OpenProcDir(peer);
    const UniqueFd ownDir = OpenProcDir(::getpid());
    if (!peerDir || !ownDir)
        return false;
    const std::size_t depth = NamespaceDepth(peerDir.Get());
    return depth != 0 && depth == NamespaceDepth(ownDir.Get());
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
#include "platform/linux/SocketConnections.h"

#include "platform/linux/ProcFiles.h"
#include "platform/linux/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vellmark::linux_backend {

namespace {

constexpr std::uint32_t kNoCookie = ~0U;

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The descriptors listed in an fd directory (of a process or of one of its
// threads): how many there are, and the socket inode numbers among them.
struct Descriptors {
    std::size_t count = 0;
    std::vector<std::uint32_t> socketInodes;
};

std::optional<Descriptors> DescriptorsIn(int dirFd, const char* fdDirectory) {
    const int fdDirFd = ::openat(dirFd, fdDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDirFd < 0)
        return std::nullopt;
    const std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fdDirFd));
    if (!dir) {
        ::close(fdDirFd);
        return std::nullopt;
    }
    Descriptors descriptors;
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
        ++descriptors.count;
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
        if (parsed.ec == std::errc() && parsed.ptr == last)
            descriptors.socketInodes.push_back(inode);
    }
    if (errno != 0)
        return std::nullopt;
    return descriptors;
}

// The socket inode numbers among the process's descriptors; nothing when
// they cannot be read. A process whose main thread has exited while others
// run shows no descriptors there: its threads share one table, which any
// live thread shows.
std::optional<std::vector<std::uint32_t>> SocketInodes(int procDirFd) {
    auto descriptors = DescriptorsIn(procDirFd, "fd");
    if (!descriptors)
        return std::nullopt;
    if (descriptors->count != 0)
        return std::move(descriptors->socketInodes);
    for (const std::int32_t tid : ThreadIds(procDirFd)) {
        const std::string threadFds = "task/" + std::to_string(tid) + "/fd";
        const auto ofThread = DescriptorsIn(procDirFd, threadFds.c_str());
        if (ofThread && ofThread->count != 0)
            return ofThread->socketInodes;
    }
    return std::vector<std::uint32_t>{};
}

// A name as the kernel hands it over (sun_path bytes of the given length)
// in the form "/path" or "@abstract"; "" for an unnamed socket.
std::string NameOfAddress(const char* path, std::size_t length) {
    if (length == 0)
        return {};
    if (path[0] == '\0')
        return "@" + std::string(path + 1, length - 1);
    return std::string(path, ::strnlen(path, length));
}

// Exact lookups of Unix sockets by inode through NETLINK_SOCK_DIAG.
class UnixDiag {
public:
    UnixDiag() : socket_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    explicit operator bool() const { return static_cast<bool>(socket_); }

    struct Facts {
        std::uint32_t peer = 0;
        std::string name;
    };
    // The socket's peer and name, asked as show says; nothing when the
    // kernel knows no Unix socket of that inode here, or on failure (then
    // failed_ is set).
    std::optional<Facts> Look(std::uint32_t inode, std::uint32_t show);
    bool Failed() const { return failed_; }

private:
    UniqueFd socket_;
    std::uint32_t sequence_ = 0;
    bool failed_ = false;
    alignas(nlmsghdr) char buffer_[8192];
};

std::optional<UnixDiag::Facts> UnixDiag::Look(std::uint32_t inode, std::uint32_t show) {
    struct {
        nlmsghdr header;
        unix_diag_req body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = ++sequence_;
    request.body.sdiag_family = AF_UNIX;
    request.body.udiag_states = ~0U;
    request.body.udiag_ino = inode;
    request.body.udiag_show = show;
    request.body.udiag_cookie[0] = kNoCookie;
    request.body.udiag_cookie[1] = kNoCookie;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket_.Get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof request)) {
        failed_ = true;
        return std::nullopt;
    }
    for (;;) {
        const ssize_t got = ::recv(socket_.Get(), buffer_, sizeof buffer_, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            failed_ = true;
            return std::nullopt;
        }
        int left = static_cast<int>(got);
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer_); NLMSG_OK(message, left);
             message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_seq != sequence_)
                continue; // the answer to an earlier request
            if (message->nlmsg_type == NLMSG_ERROR) {
                // No such socket here (or not a Unix one): an answer, not a
                // failure.
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                if (message->nlmsg_len < NLMSG_LENGTH(sizeof *error) ||
                    (error->error != -ENOENT && error->error != 0))
                    failed_ = true;
                return std::nullopt;
            }
            if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                message->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg)))
                continue;
            const auto* diag = static_cast<const unix_diag_msg*>(NLMSG_DATA(message));
            if (diag->udiag_ino != inode)
                return std::nullopt;
            Facts facts;
            int attributesLength =
                static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof *diag));
            for (auto* attribute = reinterpret_cast<const rtattr*>(diag + 1);
                 RTA_OK(attribute, attributesLength);
                 attribute = RTA_NEXT(attribute, attributesLength)) {
                const auto* data = static_cast<const char*>(RTA_DATA(attribute));
                const std::size_t length = RTA_PAYLOAD(attribute);
                if (attribute->rta_type == UNIX_DIAG_PEER && length >= sizeof(std::uint32_t))
                    std::memcpy(&facts.peer, data, sizeof facts.peer);
                else if (attribute->rta_type == UNIX_DIAG_NAME)
                    facts.name = NameOfAddress(data, length);
            }
            return facts;
        }
    }
}

} // namespace

int ConnectionsTo(int procDirFd, std::span<const std::string> names) {
    const auto inodes = SocketInodes(procDirFd);
    if (!inodes)
        return -1;
    if (inodes->empty())
        return 0;
    UnixDiag diag;
    if (!diag)
        return -1;
    int connections = 0;
    for (const std::uint32_t inode : *inodes) {
        const auto own = diag.Look(inode, UDIAG_SHOW_PEER);
        if (!own || own->peer == 0)
            continue;
        const auto peer = diag.Look(own->peer, UDIAG_SHOW_NAME);
        if (peer && std::find(names.begin(), names.end(), peer->name) != names.end())
            ++connections;
    }
    return diag.Failed() ? -1 : connections;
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
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return 0;
    return credentials.pid > 0 ? credentials.pid : 0;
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

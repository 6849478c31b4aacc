// SPDX-License-Identifier: MIT
#include "platform/linux/SocketConnections.h"

#include "platform/linux/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <vector>

namespace vellmark::linux_backend {

namespace {

std::string NameOf(const char* data, std::size_t size) {
    if (size > 0 && data[0] == '\0')
        return "@" + std::string(data + 1, size - 1);
    return std::string(data, strnlen(data, size));
}

// The inodes of the sockets at the other end of the connections that the
// named listener accepted; nothing when the kernel gives no list.
std::optional<std::vector<unsigned>> PeersOfListener(std::span<const std::string> names) {
    const UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd)
        return std::nullopt;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = AF_UNIX;
    message.request.udiag_states = ~0U;
    message.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER;
    if (::send(fd.Get(), &message, sizeof message, 0) != static_cast<ssize_t>(sizeof message))
        return std::nullopt;

    std::vector<unsigned> peers;
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        const ssize_t got = ::recv(fd.Get(), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        auto length = static_cast<unsigned>(got);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_type == NLMSG_DONE)
                return peers;
            if (header->nlmsg_type == NLMSG_ERROR)
                return std::nullopt;
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg)))
                continue;
            const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
            auto attributesLength =
                static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(unix_diag_msg)));
            bool named = false;
            std::optional<unsigned> peer;
            for (auto* attribute =
                     reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(socket) + 1);
                 RTA_OK(attribute, attributesLength);
                 attribute = RTA_NEXT(attribute, attributesLength)) {
                const std::size_t size = RTA_PAYLOAD(attribute);
                const auto* data = static_cast<const char*>(RTA_DATA(attribute));
                if (attribute->rta_type == UNIX_DIAG_NAME)
                    named =
                        std::find(names.begin(), names.end(), NameOf(data, size)) != names.end();
                else if (attribute->rta_type == UNIX_DIAG_PEER && size >= sizeof(unsigned))
                    peer = *reinterpret_cast<const unsigned*>(data);
            }
            // The accepted end carries the listener's name and knows its peer.
            if (named && peer && *peer != 0)
                peers.push_back(*peer);
        }
    }
}

std::optional<unsigned> SocketInode(std::string_view link) {
    constexpr std::string_view kPrefix = "socket:[";
    if (!link.starts_with(kPrefix) || !link.ends_with(']'))
        return std::nullopt;
    unsigned inode = 0;
    const char* first = link.data() + kPrefix.size();
    const char* last = link.data() + link.size() - 1;
    const auto [end, error] = std::from_chars(first, last, inode);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return inode;
}

} // namespace

int ConnectionsTo(int procDirFd, std::span<const std::string> names) {
    const int fdDir = ::openat(procDirFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0)
        return -1;
    DIR* dir = ::fdopendir(fdDir);
    if (dir == nullptr) {
        ::close(fdDir);
        return -1;
    }
    std::vector<unsigned> sockets;
    while (const dirent* entry = ::readdir(dir)) {
        char link[64];
        const ssize_t size = ::readlinkat(::dirfd(dir), entry->d_name, link, sizeof link);
        if (size > 0)
            if (const auto inode =
                    SocketInode(std::string_view(link, static_cast<std::size_t>(size))))
                sockets.push_back(*inode);
    }
    ::closedir(dir);
    if (sockets.empty())
        return 0;
    const auto peers = PeersOfListener(names);
    if (!peers)
        return -1;
    return static_cast<int>(std::count_if(sockets.begin(), sockets.end(), [&](unsigned inode) {
        return std::find(peers->begin(), peers->end(), inode) != peers->end();
    }));
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
#include "platform/linux/UnixSocketTable.h"

#include "platform/linux/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <vector>

namespace vellmark::linux_backend {

namespace {

constexpr std::uint32_t kNoCookie = ~0U;

} // namespace

std::string NameOfAddress(const char* path, std::size_t length) {
    if (length == 0)
        return {};
    if (path[0] == '\0')
        return "@" + std::string(path + 1, length - 1);
    return std::string(path, ::strnlen(path, length));
}

std::optional<UnixSocketTable> UnixSocketTable::Read() {
    const UniqueFd socket(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!socket)
        return std::nullopt;
    struct {
        nlmsghdr header;
        unix_diag_req body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.sdiag_family = AF_UNIX;
    request.body.udiag_states = ~0U;
    request.body.udiag_show = UDIAG_SHOW_PEER | UDIAG_SHOW_NAME | UDIAG_SHOW_VFS;
    request.body.udiag_cookie[0] = kNoCookie;
    request.body.udiag_cookie[1] = kNoCookie;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.Get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof request))
        return std::nullopt;
    UnixSocketTable table;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::recv(socket.Get(), buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        int left = static_cast<int>(got);
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(message, left);
             message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_seq != request.header.nlmsg_seq)
                continue;
            if (message->nlmsg_type == NLMSG_DONE)
                return table;
            if (!table.Take(*message))
                return std::nullopt;
        }
    }
}

bool UnixSocketTable::Take(const nlmsghdr& message) {
    if (message.nlmsg_type == NLMSG_ERROR)
        return false;
    if (message.nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        message.nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg)))
        return true;
    const auto* diag = static_cast<const unix_diag_msg*>(NLMSG_DATA(&message));
    Facts facts;
    int attributesLength = static_cast<int>(message.nlmsg_len - NLMSG_LENGTH(sizeof *diag));
    for (auto* attribute = reinterpret_cast<const rtattr*>(diag + 1);
         RTA_OK(attribute, attributesLength); attribute = RTA_NEXT(attribute, attributesLength)) {
        const auto* data = static_cast<const char*>(RTA_DATA(attribute));
        const std::size_t length = RTA_PAYLOAD(attribute);
        if (attribute->rta_type == UNIX_DIAG_PEER && length >= sizeof(std::uint32_t))
            std::memcpy(&facts.peer, data, sizeof facts.peer);
        else if (attribute->rta_type == UNIX_DIAG_NAME)
            facts.name = NameOfAddress(data, length);
        else if (attribute->rta_type == UNIX_DIAG_VFS && length >= sizeof(unix_diag_vfs)) {
            unix_diag_vfs vfs{};
            std::memcpy(&vfs, data, sizeof vfs);
            // As the kernel keeps it (major above bit 20); stat gives the
            // C library's encoding.
            facts.device = makedev(vfs.udiag_vfs_dev >> 20, vfs.udiag_vfs_dev & 0xFFFFF);
            facts.inode = vfs.udiag_vfs_ino;
        }
    }
    sockets_.insert_or_assign(diag->udiag_ino, std::move(facts));
    return true;
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
#include "platform/wayland/SwayIpc.h"

#include "platform/PeerProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vellmark::wayland {

namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t kHeaderSize = sizeof kMagic + 2 * sizeof(std::uint32_t);
// A tree of thousands of windows stays far below this.
constexpr std::uint32_t kMaxReply = 64u << 20;
constexpr int kConnectRetryMs = 5;

} // namespace

SwayIpc::SwayIpc(const std::string& path, Deadline deadline) : patience_(deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, path.data(), path.size());
    // Non-blocking: a blocking connect waits without end while the
    // listener's queue is full, as a stopped compositor's soon is. A busy
    // one drains its queue soon: the connect is tried again until the
    // deadline.
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    while (fd_ >= 0 &&
           ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || patience_.MillisecondsLeft() == 0) {
            missed_ = errno == EAGAIN;
            Close();
            return;
        }
        ::poll(nullptr, 0, std::min(kConnectRetryMs, patience_.MillisecondsLeft()));
    }
}

SwayIpc::~SwayIpc() {
    Close();
}

void SwayIpc::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool SwayIpc::Await(short events) {
    for (;;) {
        pollfd item{fd_, events, 0};
        const int ready = ::poll(&item, 1, patience_.MillisecondsLeft());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0)
            return true;
        if (ready == 0 && patience_.Stretch([this] { return PeerProcessRuns(fd_); }))
            continue;
        missed_ = ready == 0;
        return false;
    }
}

bool SwayIpc::SendAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN) {
            if (!Await(POLLOUT))
                return false;
            continue;
        }
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool SwayIpc::ReceiveAll(char* data, std::size_t size) {
    while (size > 0) {
        if (!Await(POLLIN))
            return false;
        const ssize_t got = ::recv(fd_, data, size, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<std::string> SwayIpc::Request(std::uint32_t type, std::string_view payload) {
    if (fd_ < 0 || payload.size() > kMaxReply)
        return std::nullopt;
    char header[kHeaderSize];
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::memcpy(header, kMagic, sizeof kMagic);
    std::memcpy(header + sizeof kMagic, &length, sizeof length);
    std::memcpy(header + sizeof kMagic + sizeof length, &type, sizeof type);
    if (!SendAll(header, sizeof header) || !SendAll(payload.data(), payload.size()) ||
        !ReceiveAll(header, sizeof header)) {
        Close();
        return std::nullopt;
    }
    std::uint32_t replyLength = 0;
    std::uint32_t replyType = 0;
    std::memcpy(&replyLength, header + sizeof kMagic, sizeof replyLength);
    std::memcpy(&replyType, header + sizeof kMagic + sizeof replyLength, sizeof replyType);
    // The length is checked before the reply is allocated.
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || replyType != type ||
        replyLength > kMaxReply) {
        // Unread bytes of this reply would be taken for the header of the next one, so the
        // connection cannot be used further.
        Close();
        return std::nullopt;
    }
    std::string reply(replyLength, '\0');
    if (!ReceiveAll(reply.data(), reply.size())) {
        Close();
        return std::nullopt;
    }
    return reply;
}

} // namespace vellmark::wayland

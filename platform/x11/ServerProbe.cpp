// SPDX-License-Identifier: MIT
#include "platform/x11/ServerProbe.h"

#include "platform/PeerProcess.h"
#include "platform/linux/UniqueFd.h"

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <xcb/xcb.h>

namespace vellmark::x11 {

namespace {

using linux_backend::UniqueFd;

constexpr int kFirstTcpPort = 6000;

enum class Reached { kConnected, kNoServer, kNoAnswer };

// Waits for the events on fd until the deadline, stretched while the
// process at the far end runs; false when none came.
bool AwaitEvents(int fd, short events, Deadline deadline) {
    Patience patience(deadline);
    for (;;) {
        pollfd item{fd, events, 0};
        const int ready = ::poll(&item, 1, patience.MillisecondsLeft());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && patience.Stretch([fd] { return PeerProcessRuns(fd); }))
            continue;
        return ready > 0;
    }
}

// A non-blocking connect to the address, finished by the deadline.
Reached ConnectTo(const UniqueFd& socket, const sockaddr* address, socklen_t size,
                  Deadline deadline) {
    if (!socket)
        return Reached::kNoServer;
    if (::connect(socket.Get(), address, size) == 0)
        return Reached::kConnected;
    // A local listener whose queue of connections is full does not take
    // them: a stopped server soon gets there.
    if (errno == EAGAIN)
        return Reached::kNoAnswer;
    if (errno != EINPROGRESS)
        return Reached::kNoServer;
    if (!AwaitEvents(socket.Get(), POLLOUT, deadline))
        return Reached::kNoAnswer;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return Reached::kNoServer;
    return Reached::kConnected;
}

UniqueFd NewSocket(int family) {
    return UniqueFd(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

// The server's local socket: the abstract one first, as xcb tries it.
Reached ConnectLocal(int display, UniqueFd& connection, Deadline deadline) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    for (const bool abstract : {true, false}) {
        // An abstract name starts with a NUL and has none at its end.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
        connection = NewSocket(AF_UNIX);
        const Reached reached =
            ConnectTo(connection, reinterpret_cast<const sockaddr*>(&address), size, deadline);
        if (reached != Reached::kNoServer)
            return reached;
    }
    return Reached::kNoServer;
}

Reached ConnectTcp(const std::string& host, int display, UniqueFd& connection, Deadline deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(kFirstTcpPort + display).c_str(), &hints,
                      &found) != 0)
        return Reached::kNoServer;
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
    for (const addrinfo* address = found; address; address = address->ai_next) {
        connection = NewSocket(address->ai_family);
        const Reached reached =
            ConnectTo(connection, address->ai_addr, address->ai_addrlen, deadline);
        if (reached != Reached::kNoServer)
            return reached;
    }
    return Reached::kNoServer;
}

// A connection setup, in this machine's byte order, for a protocol version
// that no server speaks: the server refuses it at once, before it looks at
// any authorization, and the probe never becomes one of its clients (a
// server that resets when its last client leaves would reset when a client
// probe left).
bool SendSetup(int fd) {
    std::uint8_t setup[12] = {};
    setup[0] = std::endian::native == std::endian::little ? 'l' : 'B';
    return ::send(fd, setup, sizeof setup, MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(sizeof setup);
}

} // namespace

bool ServerAnswersSetup(const std::string& displayName, Deadline deadline) {
    char* parsedHost = nullptr;
    int display = 0;
    if (xcb_parse_display(displayName.c_str(), &parsedHost, &display, nullptr) == 0)
        return false;
    const std::unique_ptr<char, decltype(&std::free)> hostText(parsedHost, std::free);
    std::string_view host = parsedHost ? parsedHost : "";
    // "unix/..." and "tcp/..." name the transport before the host.
    const bool local = host.empty() || host == "unix" || host.starts_with("unix/");
    if (const auto slash = host.find('/'); !local && slash != std::string_view::npos)
        host.remove_prefix(slash + 1);

    UniqueFd connection;
    const Reached reached = local ? ConnectLocal(display, connection, deadline)
                                  : ConnectTcp(std::string(host), display, connection, deadline);
    return reached == Reached::kConnected && AwaitRefusedSetup(connection.Get(), deadline);
}

bool AwaitRefusedSetup(int fd, Deadline deadline) {
    // Readable: an answer, or the server closing the connection; either
    // way it is not stopped.
    return SendSetup(fd) && AwaitEvents(fd, POLLIN, deadline);
}

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
// Unix sockets for tests, named as the backend names them: "/path", or
// "@name" for an abstract one.
#pragma once

#include "platform/linux/UniqueFd.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace vellmark::testing {

inline sockaddr_un AddressOf(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const bool abstract = name.front() == '@';
    const std::string text = abstract ? name.substr(1) : name;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), text.data(), text.size());
    length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size() + (abstract ? 1 : 0));
    return address;
}

// A listener of this process, without blocking accepts; throws where the
// name cannot be bound.
inline linux_backend::UniqueFd Listen(const std::string& name) {
    linux_backend::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    socklen_t length = 0;
    const sockaddr_un address = AddressOf(name, length);
    if (!fd || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(fd.Get(), 16) != 0)
        throw std::runtime_error("cannot listen at " + name + ": " + std::strerror(errno));
    return fd;
}

// A connection to the listener; throws where there is none.
inline linux_backend::UniqueFd Connect(const std::string& name) {
    linux_backend::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    socklen_t length = 0;
    const sockaddr_un address = AddressOf(name, length);
    if (!fd || ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
        throw std::runtime_error("cannot connect to " + name);
    return fd;
}

// Whether a listener takes a connection at the name now; false for a name
// too long for an address.
inline bool Listens(const std::string& name) {
    if (name.empty() || name.size() >= sizeof(sockaddr_un::sun_path))
        return false;
    linux_backend::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    socklen_t length = 0;
    const sockaddr_un address = AddressOf(name, length);
    return fd && ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

} // namespace vellmark::testing

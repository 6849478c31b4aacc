// SPDX-License-Identifier: MIT
// Every Unix socket of this program's network namespace, as one dump of
// the kernel's socket diagnostics (NETLINK_SOCK_DIAG) shows it: its peer,
// its name and, for one bound in the file system, the device and inode of
// that file. One request whatever the number of sockets, so that a process
// holding thousands of them costs a pass over the answer, not a round trip
// each.
#pragma once

#include <cstdint>
#include <linux/netlink.h>
#include <optional>
#include <string>
#include <unordered_map>

namespace vellmark::linux_backend {

class UnixSocketTable {
public:
    struct Facts {
        std::uint32_t peer = 0; // the far end's inode; 0 for none
        std::string name;       // "/path", "@abstract" or ""
        // Of the file the name was bound at (an accepted socket shows its
        // listener's), as stat gives them; 0 for an abstract or unnamed
        // socket.
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };
    // Nothing when the kernel refuses the dump or it fails midway.
    static std::optional<UnixSocketTable> Read();
    const Facts* Find(std::uint32_t inode) const {
        const auto found = sockets_.find(inode);
        return found != sockets_.end() ? &found->second : nullptr;
    }
    const std::unordered_map<std::uint32_t, Facts>& All() const { return sockets_; }

private:
    // Takes one answer message; false when it says the dump failed.
    bool Take(const nlmsghdr& message);

    std::unordered_map<std::uint32_t, Facts> sockets_;
};

// A name as the kernel hands it over (sun_path bytes of the given length)
// in the form "/path" or "@abstract"; "" for an unnamed socket.
std::string NameOfAddress(const char* path, std::size_t length);

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
// Which of the PIDs that a Wayland compositor names for its windows may be
// taken. The compositor learnt each when the client connected: a process
// that has the PID now is the client only where the kernel's facts say it
// holds that connection. And where this program is itself a client, the
// compositor's PIDs name this program's own PID namespace only once it has
// reported this program's own window under this program's PID.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellmark::wayland {

// Whether a process is the client that holds the connection it made to the
// compositor's Wayland socket, as far as the kernel's facts tell (which
// the compositor's PID cannot forge); named: every PID the compositor
// names for a window.
using ClientCheck = std::function<bool(std::int32_t pid, const std::vector<std::int32_t>& named)>;

// The PIDs of one look at the compositor's windows; the kernel is asked
// once a look for each process.
class CompositorPids {
public:
    // None taken: for a look that has not been made.
    CompositorPids() = default;
    // named: the PID the compositor names for each window (0: none);
    // isClient outlives this.
    CompositorPids(const ClientCheck& isClient, const std::vector<std::int32_t>& named);

    // The PID as the compositor names it, when it may be taken; else 0.
    // trustedPeer keeps, across looks, the compositor (its socket, its bus
    // name) that was seen to report this program's own window under this
    // program's PID; peer is the one of this look.
    std::int32_t Trusted(std::int32_t pid, std::string& trustedPeer, const std::string& peer);

private:
    bool IsClient(std::int32_t pid);

    const ClientCheck* isClient_ = nullptr;
    std::vector<std::int32_t> named_;
    std::optional<bool> selfIsClient_;
    std::vector<std::pair<std::int32_t, bool>> clients_;
};

// The seam's answer to GetWindowThreadProcessId for a window that is
// there, given the PID that may be taken for it (0: none): that PID as the
// thread ID, or 1 when it is unknown; processID, where given, gets the PID.
std::uint32_t ThreadIdAnswer(std::int32_t pid, std::int32_t* processID);

} // namespace vellmark::wayland

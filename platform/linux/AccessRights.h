// SPDX-License-Identifier: MIT
// Which process rights an access mask asks for, and the checks that show
// whether the kernel grants them to this program.
#pragma once

#include "platform/linux/ProcStatus.h"
#include "platform/linux/UniqueFd.h"

#include <cstdint>

namespace vellmark::linux_backend {

inline constexpr std::uint32_t kQueryLimited = 0x1000;

struct AskedRights {
    bool query = false;  // /proc/PID readable
    bool vmRead = false; // ptrace-read access: the maps file opens
    bool signal = false; // terminate: kill() is allowed
    // Synchronize asks for nothing beyond the process being there: anyone
    // who sees a process may wait on its pidfd, as the kernel allows.
    bool renice = false; // set information: setpriority() is allowed
    // The rights a handle keeps: the checkable bits of the mask. Bits that
    // nothing here checks (the rest of all-access) are dropped, so an
    // all-access open of a process we fully control succeeds.
    std::uint32_t granted = 0;
};

AskedRights RightsAskedBy(std::uint32_t access);

// errno of the check, 0 when allowed.
int ProbeRenice(const ProcStatus& target, std::uint32_t ourEffectiveUid);

// Whether this program's answer to the check of the right to signal a
// process stays as it was while the process runs the same image and its
// status shows the same user IDs. The kernel allows the signal where the
// sender's real or effective user ID is the target's real or saved one, or
// where the sender may kill in the target's user namespace or one above
// it. Both sides are fixed where this program, whose own credentials do
// not change, runs in the initial user namespace (so that every status
// shows the kernel's own IDs) and either
// - may kill there, which covers every process; or
// - the target's four user IDs are one ID and it is not permitted to set
//   others (CAP_SETUID): without it a process can only set IDs it has,
//   until an exec, which a look sees. A user namespace that it creates or
//   joins is its own user's, who may signal every process in it: it moves
//   there to no ID that this program could not signal before, nor away
//   from one it could.
// A security module's verdict that changes without an exec is not seen
// before the signal itself, which the kernel checks anew.
class SignalAnswerStability {
public:
    // Reads this program's own facts.
    SignalAnswerStability();
    // With the facts given, as tests give them.
    SignalAnswerStability(bool initialNamespace, bool mayKillAny)
        : initialNamespace_(initialNamespace), mayKillAny_(mayKillAny) {}
    bool Stands(const ProcStatus& target) const;

private:
    bool initialNamespace_ = false;
    bool mayKillAny_ = false;
};

} // namespace vellmark::linux_backend

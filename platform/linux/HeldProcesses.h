// SPDX-License-Identifier: MIT
// The processes this program holds handles on, and the check that a held
// process is still the process that its PID names: whether what is known
// of the PID now is the entry it was opened on (KnownProcesses decides
// when an entry gives way to a newer process). A pidfd, where the kernel
// gives one, keeps the check true until the caller acts. Where pidfds are
// refused (an old kernel, a system-call filter), the check is made right
// before each act. No process is held that the looks to come could not
// tell from a newcomer on its PID. A process has ended only when every
// thread of it has.
#pragma once

#include "platform/Handles.h"
#include "platform/linux/HandleTable.h"
#include "platform/linux/KnownProcesses.h"
#include "platform/linux/UniqueFd.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace vellmark::linux_backend {

class HeldProcesses {
public:
    HeldProcesses(KnownProcesses& known, std::uint32_t effectiveUid);

    // OpenProcess: a handle on the process that has the PID now, or on
    // the held process of the PID (ended or not), with the rights the
    // kernel grants; none with the last error set.
    ProcessHandle Open(std::uint32_t access, std::int32_t pid);
    // Gives the handle's PID when it was the last one on it.
    std::optional<std::int32_t> Close(ProcessHandle handle);

    struct Resolved {
        const HandleEntry* handle = nullptr;
        HeldProcess* process = nullptr;
    };
    // Null members with the last error set (6) for an unknown handle.
    Resolved Resolve(ProcessHandle handle);
    // The process of a handle that holds, of each right group, at least
    // one right; null with the last error set (6 unknown handle, 5 not
    // granted).
    HeldProcess* Granted(ProcessHandle handle, std::initializer_list<std::uint32_t> rights);
    HeldProcess* Find(std::int32_t pid) { return handles_.FindProcess(pid); }
    bool Holds(std::int32_t pid) const { return handles_.Holds(pid); }
    std::size_t Size() const { return handles_.Size(); }
    void Compact() { handles_.Compact(); }

    // What is known of a held process, with a look of the age asked for
    // as the latest look; null when it has ended (then marked so) or with
    // the last error set when the look failed for another reason.
    KnownProcess* FactsOf(HeldProcess& process, KnownProcesses::Age age);
    // Marks the process as ended: its PID no longer names it.
    void MarkEnded(HeldProcess& process);

    enum class State {
        kRunning, // the latest look is of it, and a thread of it runs
        kExited,  // every thread has exited; its parent has not reaped it
        kEnded,   // gone, or its PID names another process now
        kUnknown, // the look failed for another reason (error)
    };
    struct Reach {
        State state = State::kUnknown;
        int error = 0;
        // The process's pidfd, where the kernel gives one; otherwise the
        // caller acts right after the check, by PID.
        UniqueFd pidfd;
    };
    // Checks afresh that the process runs and is the one held.
    Reach ReachProcess(HeldProcess& process);
    // Sends the signal to the very process; 0, or the errno (ESRCH when it
    // has exited or ended).
    int Signal(HeldProcess& process, int signal);
    // Whether pid is held by a handle whose process it no longer names. A
    // look that fails for another reason cannot show that the PID is still
    // ours: counted as another process, which is the safe side.
    bool NamesAnotherProcess(std::int32_t pid);

    // The creation time of the seam (System.h) for a held process.
    static std::uint64_t CreationTime(const HeldProcess& process);

private:
    ProcessHandle OpenEnded(HeldProcess& process, std::uint32_t granted);
    bool IsSame(const HeldProcess& process, const KnownProcess& known) const;

    KnownProcesses& known_;
    std::uint32_t effectiveUid_;
    HandleTable handles_;
    // The PID of the latest open when it was refused, else 0.
    std::int32_t refusedPid_ = 0;
};

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
#include "platform/linux/HeldProcesses.h"

#include "platform/LastError.h"
#include "platform/System.h"
#include "platform/linux/AccessRights.h"
#include "platform/linux/ErrorCodes.h"
#include "platform/linux/Pidfd.h"
#include "platform/linux/ProcFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

namespace vellmark::linux_backend {

namespace {

// Bits of the pidfd number below the start time in a creation time: more
// processes than this never start within one clock tick.
constexpr int kIdentityBits = 24;
} // namespace

HeldProcesses::HeldProcesses(KnownProcesses& known, std::uint32_t effectiveUid)
    : known_(known), effectiveUid_(effectiveUid) {}

bool HeldProcesses::IsSame(const HeldProcess& process, const KnownProcess& known) const {
    // What is known of the PID decides whether it is still this process.
    return known.serial == process.serial;
}

void HeldProcesses::MarkEnded(HeldProcess& process) {
    process.ended = true;
    if (known_.LookedAt() == process.pid)
        known_.ForgetLook();
}

KnownProcess* HeldProcesses::FactsOf(HeldProcess& process, KnownProcesses::Age age) {
    if (process.ended)
        return nullptr;
    KnownProcess* known = nullptr;
    const int error = known_.Look(process.pid, age, known);
    if (error != 0 && !Gone(error)) {
        SetLastErrorFromErrno(error);
        return nullptr;
    }
    if (error != 0 || !IsSame(process, *known)) {
        MarkEnded(process);
        return nullptr;
    }
    return known;
}

namespace {

// A handle value, or none with the error of a table that names no more.
ProcessHandle Opened(std::uintptr_t value) {
    if (value == 0)
        SetLastError(kErrorNotEnoughMemory);
    return ProcessHandle{value};
}

} // namespace

HeldProcesses::Resolved HeldProcesses::Resolve(ProcessHandle handle) {
    Resolved resolved;
    resolved.handle = handles_.Find(handle.value);
    if (resolved.handle != nullptr)
        resolved.process = resolved.handle->process;
    if (resolved.process == nullptr) {
        resolved.handle = nullptr;
        SetLastError(kErrorInvalidHandle);
    }
    return resolved;
}

HeldProcess* HeldProcesses::Granted(ProcessHandle handle,
                                    std::initializer_list<std::uint32_t> rights) {
    const Resolved resolved = Resolve(handle);
    if (resolved.handle == nullptr)
        return nullptr;
    for (const std::uint32_t anyOf : rights) {
        if ((resolved.handle->granted & anyOf) == 0) {
            SetLastError(kErrorAccessDenied);
            return nullptr;
        }
    }
    return resolved.process;
}

ProcessHandle HeldProcesses::OpenEnded(HeldProcess& process, std::uint32_t granted) {
    // An ended process gives only rights that it was given while it ran.
    if ((granted & ~process.grantedUnion) != 0) {
        SetLastError(kErrorAccessDenied);
        return {};
    }
    return Opened(handles_.AddOn(process, granted));
}

ProcessHandle HeldProcesses::Open(std::uint32_t access, std::int32_t pid) {
    if (pid <= 0) {
        SetLastError(kErrorInvalidParameter);
        return {};
    }
    const AskedRights asked = RightsAskedBy(access);
    HeldProcess* held = handles_.FindProcess(pid);
    if (held != nullptr && held->ended)
        return OpenEnded(*held, asked.granted);

    // The PID is looked at anew, so that the handle is of the process
    // that has it now; only the recent look of an open of the same PID
    // that was refused serves, as callers try narrower masks in a row.
    const auto age = refusedPid_ == pid ? KnownProcesses::Age::kRecent : KnownProcesses::Age::kNow;
    refusedPid_ = 0;
    KnownProcess* known = nullptr;
    const int error = known_.Look(pid, age, known);
    if (error != 0) {
        if (held != nullptr && Gone(error)) {
            MarkEnded(*held);
            return OpenEnded(*held, asked.granted);
        }
        SetLastErrorFromErrno(Gone(error) ? ESRCH : error);
        return {};
    }
    if (held != nullptr && !IsSame(*held, *known)) {
        MarkEnded(*held);
        return OpenEnded(*held, asked.granted);
    }
    // A thread's own ID is not a process.
    const ProcStatus& status = known_.Status();
    if (!status.hasTgid || status.tgid != pid) {
        SetLastError(kErrorInvalidParameter);
        return {};
    }

    const bool denied = (asked.vmRead && known_.VmReadProbe(*known) != 0) ||
                        (asked.signal && known_.SignalProbe(*known) != 0) ||
                        (asked.renice && ProbeRenice(status, effectiveUid_) != 0);
    if (denied) {
        refusedPid_ = pid;
        SetLastError(kErrorAccessDenied);
        return {};
    }

    if (held != nullptr)
        return Opened(handles_.AddOn(*held, asked.granted));
    HeldProcess process;
    process.pid = pid;
    process.startTime = known->startTime;
    // The kernel's number of the process where the start time alone did
    // not name it when it was first seen; 0 otherwise.
    process.identity = known->identity;
    process.serial = known->serial;
    // A process that takes the PID within this clock tick would pass for
    // one that neither its start time nor a number of the kernel's names:
    // without a guard no handle is given, refused like a denied right; the
    // caller tries again in a later tick, when the start time names it.
    if (!known_.KeepGuard(*known)) {
        SetLastError(kErrorAccessDenied);
        return {};
    }
    process.kernelThread = known->kernelThread;
    process.comm = known->comm;
    return Opened(handles_.Add(std::move(process), asked.granted));
}

std::optional<std::int32_t> HeldProcesses::Close(ProcessHandle handle) {
    return handles_.Remove(handle.value);
}

HeldProcesses::Reach HeldProcesses::ReachProcess(HeldProcess& process) {
    Reach reach;
    if (process.ended) {
        reach.state = State::kEnded;
        return reach;
    }
    // The pidfd names whatever process had the PID when it was opened. Our
    // process was alive before that; if the look after it is still of ours
    // (KnownProcesses decides), the PID was never free in between, so the
    // pidfd is ours.
    UniqueFd pidfd = OpenPidfd(process.pid);
    const int openError = pidfd ? 0 : errno;
    if (openError == ESRCH) {
        MarkEnded(process);
        reach.state = State::kEnded;
        return reach;
    }
    if (openError != 0 && !PidfdsRefused(openError)) {
        reach.error = openError; // out of descriptors or memory
        return reach;
    }
    KnownProcess* known = nullptr;
    const int lookError = known_.Look(process.pid, KnownProcesses::Age::kNow, known);
    if (lookError != 0 && !Gone(lookError)) {
        reach.error = lookError;
        return reach;
    }
    if (lookError != 0 || !IsSame(process, *known)) {
        MarkEnded(process);
        reach.state = State::kEnded;
        return reach;
    }
    reach.state = known_.Exited() ? State::kExited : State::kRunning;
    reach.pidfd = std::move(pidfd);
    return reach;
}

int HeldProcesses::Signal(HeldProcess& process, int signal) {
    const Reach reach = ReachProcess(process);
    if (reach.state == State::kUnknown)
        return reach.error;
    if (reach.state != State::kRunning)
        return ESRCH;
    if (reach.pidfd) {
        if (SendSignal(reach.pidfd.Get(), signal) == 0)
            return 0;
        if (!PidfdsRefused(errno))
            return errno;
    }
    // No pidfd to signal through: by PID, right after the check that the
    // PID still names the process.
    return ::kill(process.pid, signal) == 0 ? 0 : errno;
}

bool HeldProcesses::NamesAnotherProcess(std::int32_t pid) {
    HeldProcess* held = pid > 0 ? handles_.FindProcess(pid) : nullptr;
    if (held == nullptr)
        return false;
    const State state = ReachProcess(*held).state;
    return state == State::kEnded || state == State::kUnknown;
}

std::uint64_t HeldProcesses::CreationTime(const HeldProcess& process) {
    // The start time the handle was opened at, which stays the process's
    // own after the process has ended. Clock ticks (10 ms) alone cannot
    // tell apart two processes that had one PID within one tick, so for
    // a process first seen within its tick the low bits hold the low bits
    // of its number in the kernel's pidfd file system, which grows by one
    // with every process. One seen later needs none: a process that takes
    // its PID afterwards starts in a later tick.
    return (process.startTime << kIdentityBits) |
           (process.identity & ((std::uint64_t{1} << kIdentityBits) - 1));
}

} // namespace vellmark::linux_backend

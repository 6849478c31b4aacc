// SPDX-License-Identifier: MIT
#include "platform/linux/LinuxSystem.h"

#include "platform/LastError.h"
#include "platform/NativeSystem.h"
#include "platform/linux/AccessRights.h"
#include "platform/linux/ErrorCodes.h"
#include "platform/linux/LocaleNumberFormat.h"
#include "platform/linux/MemoryCounterMapping.h"
#include "platform/linux/MemoryTrim.h"
#include "platform/linux/Pidfd.h"
#include "platform/linux/PriorityClasses.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcMaps.h"
#include "platform/linux/ProcessList.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>

namespace vellmark {

System& NativeSystem() {
    static linux_backend::LinuxSystem system;
    return system;
}

namespace linux_backend {

namespace {

constexpr std::uint32_t kQueryRights = kProcessQueryInformation | kQueryLimited;
constexpr unsigned long kAuxEntry = 9; // AT_ENTRY
// Bits of the pidfd number below the start time in a creation time: more
// processes than this never start within one clock tick.
constexpr int kIdentityBits = 24;

bool Gone(int error) {
    return error == ESRCH || error == ENOENT;
}

std::uint32_t NeededBytes(std::size_t count, std::size_t entrySize) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * entrySize;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
}

// A path as the user knows it: the kernel marks an unlinked file with
// " (deleted)", unless a file of that very name exists.
std::string DisplayPath(std::string_view path) {
    const std::string_view bare = WithoutDeletedMark(path);
    if (bare.size() == path.size())
        return std::string(path);
    struct stat info {};
    const std::string literal(path);
    return ::lstat(literal.c_str(), &info) == 0 ? literal : std::string(bare);
}

std::uintptr_t EntryPointFromAuxv(int dirFd, ProcFileReader& reader) {
    const auto text = reader.Read(dirFd, "auxv");
    if (!text)
        return 0;
    // Pairs of native words: a type, then its value; type 0 ends the list.
    const std::size_t count = text->size() / (2 * sizeof(unsigned long));
    for (std::size_t i = 0; i < count; ++i) {
        unsigned long pair[2];
        std::memcpy(pair, text->data() + i * sizeof pair, sizeof pair);
        if (pair[0] == kAuxEntry)
            return pair[1];
        if (pair[0] == 0)
            break;
    }
    return 0;
}

} // namespace

LinuxSystem::LinuxSystem(IdentitySource identity) : effectiveUid_(::geteuid()), known_(identity) {}

KnownProcess* LinuxSystem::FactsOf(HeldProcess& process, KnownProcesses::Age age) {
    if (process.ended)
        return nullptr;
    KnownProcess* known = nullptr;
    const int error = known_.Look(process.pid, age, known);
    if (error != 0 && !Gone(error)) {
        SetLastErrorFromErrno(error);
        return nullptr;
    }
    if (error != 0 || known->startTime != process.startTime ||
        known->identity != process.identity) {
        MarkEnded(process);
        return nullptr;
    }
    return known;
}

void LinuxSystem::MarkEnded(HeldProcess& process) {
    process.ended = true;
    if (known_.LookedAt() == process.pid)
        known_.ForgetLook();
}

LinuxSystem::Resolved LinuxSystem::Resolve(ProcessHandle handle) {
    Resolved resolved;
    resolved.handle = handles_.Find(handle.value);
    if (resolved.handle != nullptr)
        resolved.process = handles_.FindProcess(resolved.handle->pid);
    if (resolved.process == nullptr) {
        resolved.handle = nullptr;
        SetLastError(kErrorInvalidHandle);
    }
    return resolved;
}

HeldProcess* LinuxSystem::Granted(ProcessHandle handle,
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

ProcessHandle LinuxSystem::OpenEnded(HeldProcess& process, std::uint32_t granted) {
    // An ended process gives only rights that it was given while it ran.
    if ((granted & ~process.grantedUnion) != 0) {
        SetLastError(kErrorAccessDenied);
        return {};
    }
    return ProcessHandle{handles_.AddOn(process, granted)};
}

ProcessHandle LinuxSystem::OpenProcess(std::uint32_t access, bool, std::int32_t pid) {
    std::lock_guard lock(mutex_);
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
    if (held != nullptr &&
        (known->startTime != held->startTime || known->identity != held->identity)) {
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
        return ProcessHandle{handles_.AddOn(*held, asked.granted)};
    HeldProcess process;
    process.pid = pid;
    process.startTime = known->startTime;
    // The kernel's number of the process where the start time alone did
    // not name it when it was first seen; 0 otherwise.
    process.identity = known->identity;
    process.kernelThread = known->kernelThread;
    process.comm = known->comm;
    return ProcessHandle{handles_.Add(std::move(process), asked.granted)};
}

void LinuxSystem::CloseHandle(ProcessHandle handle) {
    std::lock_guard lock(mutex_);
    const auto lastOnPid = handles_.Remove(handle.value);
    if (!lastOnPid)
        return;
    // A child of ours may be reaped now and its PID given out again: a
    // look of it no longer serves. Others keep theirs: a PID that a
    // process has left shows in the look's start time.
    if (known_.LookedAt() == *lastOnPid && children_.IsOurs(*lastOnPid))
        known_.ForgetLook();
    children_.ReapIfExited(*lastOnPid);
}

bool LinuxSystem::EnumProcesses(std::span<std::int32_t> ids, std::uint32_t& bytesNeeded) {
    std::lock_guard lock(mutex_);
    bytesNeeded = 0;
    children_.ReapExited([this](std::int32_t pid) { return handles_.Holds(pid); });
    if (!ListProcessIds(idScratch_)) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    known_.KeepOnly(idScratch_, [this](std::int32_t pid) { return handles_.Holds(pid); });
    // After a steep fall in the number of processes, the records of the
    // gone ones have been freed by now: their room goes back to the system.
    if (spikeTrimmer_.ShouldTrim(handles_.Size())) {
        known_.Compact();
        handles_.Compact();
        idScratch_.shrink_to_fit();
        fileReader_.Release();
        ReturnFreedMemory();
    }
    std::copy_n(idScratch_.begin(), std::min(ids.size(), idScratch_.size()), ids.begin());
    if (idScratch_.size() > ids.size()) {
        // Processes start between the caller's two calls: the size asked
        // for leaves room for them, so that one retry is enough.
        const std::size_t room = idScratch_.size() / 8 + 64;
        bytesNeeded = NeededBytes(idScratch_.size() + room, sizeof(std::int32_t));
        SetLastError(kErrorInsufficientBuffer);
        return false;
    }
    bytesNeeded = NeededBytes(idScratch_.size(), sizeof(std::int32_t));
    return true;
}

const std::string* LinuxSystem::ExePath(HeldProcess& process) {
    if (!process.exeKnown) {
        KnownProcess* known = FactsOf(process, KnownProcesses::Age::kRecent);
        if (known == nullptr)
            return nullptr; // not known, and an ended process tells no more
        process.exe = known_.ExePath(*known);
        process.exeKnown = true;
    }
    return process.exe.get();
}

bool LinuxSystem::LoadModules(HeldProcess& process) {
    KnownProcess* known = FactsOf(process, KnownProcesses::Age::kRecent);
    const int error = known != nullptr ? known_.ReadModules(*known) : ESRCH;
    if (known == nullptr && !process.ended)
        return false;
    if (error != 0 && !Gone(error)) {
        SetLastErrorFromErrno(error);
        return false;
    }
    if (error != 0)
        MarkEnded(process);
    process.modules = error == 0 ? known->modules : nullptr;
    process.modulesKnown = true;
    // The path the list was ordered by, for naming its modules later.
    if (error == 0 && !process.exeKnown && known->exeKnown) {
        process.exe = known->exe;
        process.exeKnown = true;
    }
    return true;
}

bool LinuxSystem::EnumProcessModules(ProcessHandle handle, std::span<ModuleHandle> modules,
                                     std::uint32_t& bytesNeeded) {
    std::lock_guard lock(mutex_);
    bytesNeeded = 0;
    const Resolved resolved = Resolve(handle);
    if (resolved.handle == nullptr)
        return false;
    HeldProcess& process = *resolved.process;

    bool onlyExecutable = false;
    if ((resolved.handle->granted & kProcessVmRead) == 0) {
        // Where the kernel shows this user no maps (another user's
        // process), the executable is all there is to show, as ps does.
        KnownProcess* known = FactsOf(process, KnownProcesses::Age::kRecent);
        const bool queryOnly = (resolved.handle->granted & kQueryRights) != 0;
        const int probe = known != nullptr ? known_.VmReadProbe(*known) : ESRCH;
        if (known != nullptr && !process.exeKnown) {
            // Read while the look is of this process, for naming it later.
            process.exe = known_.ExePath(*known);
            process.exeKnown = true;
        }
        if (!queryOnly || probe == 0) {
            SetLastError(kErrorAccessDenied);
            return false;
        }
        onlyExecutable = probe == EACCES || probe == EPERM;
        if (!onlyExecutable) {
            process.modules.reset();
            process.modulesKnown = true;
        }
    } else if (!LoadModules(process)) {
        if (GetLastError() != kErrorAccessDenied)
            return false;
        onlyExecutable = true;
    }

    if (onlyExecutable) {
        process.modules.reset();
        process.modulesKnown = false;
        if (!modules.empty())
            modules[0] = 0;
        bytesNeeded = sizeof(ModuleHandle);
        if (modules.empty()) {
            SetLastError(kErrorInsufficientBuffer);
            return false;
        }
        return true;
    }

    const auto& list = process.Modules().modules;
    const std::size_t written = std::min(list.size(), modules.size());
    for (std::size_t i = 0; i < written; ++i)
        modules[i] = list[i].base;
    bytesNeeded = NeededBytes(list.size(), sizeof(ModuleHandle));
    if (list.size() > modules.size()) {
        SetLastError(kErrorInsufficientBuffer);
        return false;
    }
    return true;
}

const Module* LinuxSystem::FindModule(HeldProcess& process, ModuleHandle module, bool& isExe) {
    isExe = false;
    if (!process.modulesKnown && !LoadModules(process))
        return nullptr;
    const Module* found = nullptr;
    if (module == 0) {
        const std::string* exe = ExePath(process);
        const ModuleList& list = process.Modules();
        if (exe != nullptr && !list.modules.empty() && list.PathOf(list.modules[0]) == *exe)
            found = &list.modules[0];
        isExe = true;
        return found;
    }
    found = process.Modules().Find(module);
    if (found == nullptr && !process.ended && LoadModules(process))
        found = process.Modules().Find(module);
    if (found != nullptr) {
        const std::string* exe = ExePath(process);
        isExe = exe != nullptr && process.Modules().PathOf(*found) == *exe;
    }
    return found;
}

std::string LinuxSystem::ModuleName(ProcessHandle handle, ModuleHandle module, bool fullPath) {
    std::lock_guard lock(mutex_);
    HeldProcess* const held = Granted(handle, {kQueryRights});
    if (held == nullptr)
        return "";
    HeldProcess& process = *held;

    if (module == 0) {
        const std::string* exe = ExePath(process);
        if (exe != nullptr)
            return fullPath ? DisplayPath(*exe) : std::string(BaseNameOf(DisplayPath(*exe)));
        // No executable to show (another user's process, a kernel thread,
        // a zombie): the name that the kernel keeps, as ps shows it.
        if (!fullPath && !process.comm.empty())
            return process.comm;
        SetLastError(kErrorAccessDenied);
        return "";
    }

    bool isExe = false;
    const Module* found = FindModule(process, module, isExe);
    if (found == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return "";
    }
    const std::string path = DisplayPath(process.Modules().PathOf(*found));
    return fullPath ? path : std::string(BaseNameOf(path));
}

std::string LinuxSystem::GetModuleBaseName(ProcessHandle process, ModuleHandle module) {
    return ModuleName(process, module, false);
}

std::string LinuxSystem::GetModuleFileNameEx(ProcessHandle process, ModuleHandle module) {
    return ModuleName(process, module, true);
}

bool LinuxSystem::GetModuleInformation(ProcessHandle handle, ModuleHandle module,
                                       ModuleInfo& info) {
    std::lock_guard lock(mutex_);
    info = {};
    HeldProcess* const held = Granted(handle, {kQueryRights, kProcessVmRead});
    if (held == nullptr)
        return false;
    HeldProcess& process = *held;
    bool isExe = false;
    const Module* found = FindModule(process, module, isExe);
    if (found == nullptr) {
        if (GetLastError() != kErrorAccessDenied)
            SetLastError(kErrorInvalidParameter);
        return false;
    }
    info.BaseOfDll = found->base;
    info.SizeOfImage = found->end - found->base;
    if (isExe && FactsOf(process, KnownProcesses::Age::kRecent) != nullptr)
        info.EntryPoint = EntryPointFromAuxv(known_.Directory(), fileReader_);
    return true;
}

bool LinuxSystem::GetProcessMemoryInfo(ProcessHandle handle, MemoryCounters& counters) {
    std::lock_guard lock(mutex_);
    HeldProcess* const held = Granted(handle, {kQueryRights});
    if (held == nullptr)
        return false;
    HeldProcess& process = *held;
    counters = MemoryCounters{};
    if (process.kernelThread)
        return true;
    if (FactsOf(process, KnownProcesses::Age::kRecent) == nullptr)
        return process.ended; // an ended process uses no memory
    counters = CountersFrom(known_.Status(), known_.Stat());
    return true;
}

bool LinuxSystem::QueryFullProcessImageName(ProcessHandle handle, std::string& path) {
    std::string found = ModuleName(handle, 0, true);
    if (found.empty())
        return false;
    path = std::move(found);
    return true;
}

bool LinuxSystem::QuerySystemProcessList(std::vector<ListedProcess>& processes) {
    std::lock_guard lock(mutex_);
    processes.clear();
    std::vector<std::int32_t> ids;
    if (!ListProcessIds(ids)) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    processes.reserve(ids.size());
    for (const std::int32_t pid : ids) {
        KnownProcess* known = nullptr;
        // A process that went meanwhile, or shows nothing, is not listed.
        if (known_.Look(pid, KnownProcesses::Age::kRecent, known) != 0)
            continue;
        const ProcStatus& status = known_.Status();
        if (!status.hasTgid || status.tgid != pid)
            continue;
        ListedProcess listed;
        listed.pid = pid;
        if (!known->kernelThread)
            listed.counters = CountersFrom(status, known_.Stat());
        const SharedPath& exe = known_.ExePath(*known);
        listed.imageName = exe ? std::string(BaseNameOf(DisplayPath(*exe))) : known->comm;
        processes.push_back(std::move(listed));
    }
    return true;
}

UniqueFd LinuxSystem::IdentifiedPidfd(HeldProcess& process, int& error) {
    error = 0;
    if (process.ended)
        return {};
    // The pidfd names whatever process had the PID when it was opened. Our
    // process was alive before that; if the start time read after it is
    // still ours, the PID was never free in between, so the pidfd is ours.
    // Where the kernel numbers processes, the number settles it even for
    // a PID that was reused within one clock tick.
    UniqueFd pidfd = OpenPidfd(process.pid);
    if (!pidfd && (errno == EMFILE || errno == ENFILE || errno == ENOMEM)) {
        error = errno;
        return {};
    }
    KnownProcess* known = nullptr;
    const int lookError =
        pidfd ? known_.Look(process.pid, KnownProcesses::Age::kNow, known) : ESRCH;
    if (lookError != 0 && !Gone(lookError)) {
        error = lookError;
        return {};
    }
    if (lookError != 0 || known->startTime != process.startTime ||
        known->identity != process.identity ||
        (process.identity != 0 && known_.IdentityOf(pidfd.Get()) != process.identity)) {
        MarkEnded(process);
        return {};
    }
    return pidfd;
}

UniqueFd LinuxSystem::VerifiedPidfd(HeldProcess& process) {
    int error = 0;
    UniqueFd pidfd = IdentifiedPidfd(process, error);
    if (pidfd && known_.Stat().IsZombie())
        return {};
    return pidfd;
}

bool LinuxSystem::TerminateProcess(ProcessHandle handle, std::uint32_t) {
    std::lock_guard lock(mutex_);
    HeldProcess* const held = Granted(handle, {kProcessTerminate});
    if (held == nullptr)
        return false;
    HeldProcess& process = *held;
    // A kernel thread ignores every signal: ending one cannot succeed.
    if (process.kernelThread) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    const UniqueFd pidfd = VerifiedPidfd(process);
    if (!pidfd) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    if (SendSignal(pidfd.Get(), SIGKILL) != 0) {
        SetLastError(errno == ESRCH ? kErrorAccessDenied : ErrorCodeFromErrno(errno));
        return false;
    }
    return true;
}

std::uint32_t LinuxSystem::WaitForSingleObject(ProcessHandle handle, std::uint32_t timeoutMs) {
    UniqueFd pidfd;
    {
        std::lock_guard lock(mutex_);
        HeldProcess* const held = Granted(handle, {kSynchronize});
        if (held == nullptr)
            return kWaitFailed;
        HeldProcess& process = *held;
        int error = 0;
        pidfd = IdentifiedPidfd(process, error);
        if (!pidfd) {
            if (error == 0)
                return kWaitObject0;
            SetLastErrorFromErrno(error);
            return kWaitFailed;
        }
        // An exited child that nobody has reaped yet has ended.
        if (known_.Stat().IsZombie())
            return kWaitObject0;
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs != kInfinite) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            wait = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        pollfd item{pidfd.Get(), POLLIN, 0};
        const int ready = ::poll(&item, 1, wait);
        if (ready > 0)
            return kWaitObject0;
        if (ready < 0 && errno != EINTR) {
            SetLastErrorFromErrno(errno);
            return kWaitFailed;
        }
        if (ready == 0 && timeoutMs != kInfinite && Clock::now() >= deadline)
            return kWaitTimeout;
    }
}

bool LinuxSystem::GetFileDisplayName(std::string_view path, std::string& displayName) {
    std::lock_guard lock(mutex_);
    const auto name = desktopIndex_.DisplayNameOf(path);
    if (!name)
        return false;
    displayName = *name;
    return true;
}

std::int32_t LinuxSystem::LaunchProgram(std::string_view commandLine, int) {
    std::lock_guard lock(mutex_);
    return children_.Launch(commandLine);
}

std::string LinuxSystem::FormatMessage(std::uint32_t code) {
    return ErrorCodeText(code);
}

NumberFormat LinuxSystem::UserNumberFormat() {
    std::lock_guard lock(mutex_);
    if (!numberFormat_)
        numberFormat_ = ReadUserNumberFormat();
    return *numberFormat_;
}

void LinuxSystem::TraceDiagnostic(std::string_view line) {
    const int size = static_cast<int>(std::min<std::size_t>(line.size(), 4096));
    ::syslog(LOG_USER | LOG_DEBUG, "%.*s", size, line.data());
}

bool LinuxSystem::SetPriorityClass(ProcessHandle handle, std::uint32_t priorityClass) {
    std::lock_guard lock(mutex_);
    HeldProcess* const held = Granted(handle, {kProcessSetInformation});
    if (held == nullptr)
        return false;
    const std::optional<int> nice = NiceOfPriorityClass(priorityClass);
    if (!nice) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    HeldProcess& process = *held;
    // setpriority() takes a PID, not the pidfd: the pidfd held over the
    // call keeps the check above true unless the process dies and its PID
    // is reaped and given out again within the call. Our own children are
    // not reaped while held, so for them that cannot happen.
    const UniqueFd pidfd = VerifiedPidfd(process);
    if (!pidfd) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    const int error = SetNiceOfProcess(known_.Directory(), process.pid, *nice);
    if (error != 0) {
        SetLastError(Gone(error) ? kErrorAccessDenied : ErrorCodeFromErrno(error));
        return false;
    }
    return true;
}

std::uint32_t LinuxSystem::GetPriorityClass(ProcessHandle handle) {
    std::lock_guard lock(mutex_);
    HeldProcess* const held = Granted(handle, {kQueryRights});
    if (held == nullptr)
        return 0;
    HeldProcess& process = *held;
    if (process.ended) {
        SetLastError(kErrorAccessDenied);
        return 0;
    }
    // A fresh stat: the nice value may have changed since the last look.
    if (FactsOf(process, KnownProcesses::Age::kNow) == nullptr) {
        if (process.ended)
            SetLastError(kErrorAccessDenied);
        return 0;
    }
    return PriorityClassOfNice(static_cast<int>(known_.Stat().nice));
}

bool LinuxSystem::GetProcessCreationTime(ProcessHandle handle, std::uint64_t& creationTime) {
    std::lock_guard lock(mutex_);
    const HeldProcess* const process = Granted(handle, {kQueryRights});
    if (process == nullptr)
        return false;
    // The start time the handle was opened at, which stays the process's
    // own after the process has ended. Clock ticks (10 ms) alone cannot
    // tell apart two processes that had one PID within one tick, so for
    // a process first seen within its tick the low bits hold the low bits
    // of its number in the kernel's pidfd file system, which grows by one
    // with every process. One seen later needs none: a process that takes
    // its PID afterwards starts in a later tick.
    creationTime = (process->startTime << kIdentityBits) |
                   (process->identity & ((std::uint64_t{1} << kIdentityBits) - 1));
    return true;
}

void LinuxSystem::CloseWindowlessProcess(std::int32_t processID) {
    std::lock_guard lock(mutex_);
    if (processID <= 0)
        return;
    UniqueFd pidfd;
    if (HeldProcess* held = handles_.FindProcess(processID))
        pidfd = VerifiedPidfd(*held);
    else
        pidfd = OpenPidfd(processID); // no record: the process the PID names now
    if (pidfd)
        SendSignal(pidfd.Get(), SIGTERM);
}

bool LinuxSystem::NamesAnotherProcess(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    HeldProcess* held = pid > 0 ? handles_.FindProcess(pid) : nullptr;
    if (held == nullptr)
        return false;
    // A look that fails for another reason cannot show that the PID is
    // still ours: counted as another process, which is the safe side.
    int error = 0;
    return !IdentifiedPidfd(*held, error);
}

void LinuxSystem::EnumWindows(const std::function<bool(WindowHandle)>& callback) {
    std::lock_guard lock(windowsMutex_);
    windows_.EnumWindows(callback);
}

std::uint32_t LinuxSystem::GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) {
    std::lock_guard lock(windowsMutex_);
    std::int32_t owner = 0;
    const std::uint32_t thread = windows_.GetWindowThreadProcessId(window, &owner);
    if (thread != 0 && NamesAnotherProcess(owner)) {
        owner = 0;
        if (processID)
            *processID = 0;
        return 1; // the window is there, its owner unknown
    }
    if (processID)
        *processID = owner;
    return thread;
}

std::intptr_t LinuxSystem::GetWindowLong(WindowHandle window, int index) {
    std::lock_guard lock(windowsMutex_);
    return windows_.GetWindowLong(window, index);
}

bool LinuxSystem::PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) {
    std::lock_guard lock(windowsMutex_);
    if (message == kWmClose) {
        std::int32_t owner = 0;
        windows_.GetWindowThreadProcessId(window, &owner);
        if (NamesAnotherProcess(owner))
            return false;
    }
    return windows_.PostMessage(window, message, wParam, lParam);
}

bool LinuxSystem::IsWindowVisible(WindowHandle window) {
    std::lock_guard lock(windowsMutex_);
    return windows_.IsWindowVisible(window);
}

std::string LinuxSystem::GetClassName(WindowHandle window) {
    std::lock_guard lock(windowsMutex_);
    return windows_.GetClassName(window);
}

void LinuxSystem::VDMEnumProcessWOW(
    const std::function<bool(std::int32_t, std::uint32_t)>& /*callback*/) {}

void LinuxSystem::VDMEnumTaskWOWEx(
    std::int32_t /*processID*/,
    const std::function<bool(std::uint32_t, std::uint16_t, std::uint16_t, std::string_view,
                             std::string_view)>& /*callback*/) {}

bool LinuxSystem::VDMTerminateTaskWOW(std::int32_t /*processID*/, std::uint16_t /*hTask16*/) {
    SetLastError(kErrorInvalidParameter);
    return false;
}

void LinuxSystem::Sleep(std::uint32_t milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal handler that runs meanwhile does not cut the sleep short.
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

} // namespace linux_backend
} // namespace vellmark

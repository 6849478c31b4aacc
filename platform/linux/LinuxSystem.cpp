// SPDX-License-Identifier: MIT
#include "platform/linux/LinuxSystem.h"

#include "platform/LastError.h"
#include "platform/NativeSystem.h"
#include "platform/linux/AccessRights.h"
#include "platform/linux/CompositorClients.h"
#include "platform/linux/DescriptorLimit.h"
#include "platform/linux/ErrorCodes.h"
#include "platform/linux/LocaleNumberFormat.h"
#include "platform/linux/MemoryCounterMapping.h"
#include "platform/linux/MemoryTrim.h"
#include "platform/linux/NeededBytes.h"
#include "platform/linux/Pidfd.h"
#include "platform/linux/PriorityClasses.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcMaps.h"
#include "platform/linux/ProcessList.h"
#include "platform/linux/SocketConnections.h"
#include "platform/wayland/WaylandSocket.h"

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
#include <thread>
#include <time.h>

namespace vellmark {

System& NativeSystem() {
    static linux_backend::LinuxSystem system;
    return system;
}

void LookAheadAtProcesses() {
    static_cast<linux_backend::LinuxSystem&>(NativeSystem()).StartLookAhead();
}

void RaiseOpenFileLimit() {
    static_cast<linux_backend::LinuxSystem&>(NativeSystem()).RaiseDescriptorLimit();
}

namespace linux_backend {

namespace {

constexpr std::uint32_t kQueryRights = kProcessQueryInformation | kQueryLimited;
// How often a wait without a pidfd looks at the process again.
constexpr int kPollWithoutPidfdMs = 10;
// Threads at most that take the first look at the processes: beside a
// thousand desktop programs, eight finish it while the toolkit starts.
constexpr unsigned kLookAheadThreads = 8;

// Waits for the pidfd to tell that the whole process has ended; msLeft
// gives the milliseconds left, -1 for no limit.
template <class MsLeft> std::uint32_t PollPidfd(int pidfd, const MsLeft& msLeft) {
    for (;;) {
        const int wait = msLeft();
        pollfd item{pidfd, POLLIN, 0};
        const int ready = ::poll(&item, 1, wait);
        if (ready > 0)
            return kWaitObject0;
        if (ready < 0 && errno != EINTR) {
            SetLastErrorFromErrno(errno);
            return kWaitFailed;
        }
        if (ready == 0 && wait == 0)
            return kWaitTimeout;
    }
}

} // namespace

LinuxSystem::LinuxSystem(IdentitySource identity)
    : identity_(identity), known_(identity), held_(known_, ::geteuid()), modules_(held_, known_),
      windowClients_([this](std::int32_t pid) { return DirectoryOfVeryProcess(pid); }),
      windows_(&windowClients_), desktopWindows_(CompositorClientCheck()),
      kwinWindows_(CompositorClientCheck()), gnomeWindows_(CompositorClientCheck()) {}

wayland::ClientCheck LinuxSystem::CompositorClientCheck() {
    return [this](std::int32_t pid, const std::vector<std::int32_t>& named) {
        return IsCompositorClient(pid, named);
    };
}

void LinuxSystem::RaiseDescriptorLimit() {
    const auto lock = Lock();
    if (const auto before = linux_backend::RaiseDescriptorLimit())
        children_.SetChildDescriptorLimit(*before);
}

void LinuxSystem::StartLookAhead() {
    const auto lock = Lock();
    // One thread stays with the program's own start; a few more read
    // /proc, each of its own processes.
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 2u);
    lookAhead_.emplace(identity_, std::min(cores - 1, kLookAheadThreads));
}

std::unique_lock<std::mutex> LinuxSystem::Lock() {
    std::unique_lock lock(mutex_);
    if (lookAhead_) {
        lookAhead_->MergeInto(known_);
        lookAhead_.reset();
        // What the threads read came to known_ in new room: the room they
        // read it into, in heaps of their own that nothing else reuses,
        // goes back to the system.
        ReturnFreedMemory();
    }
    return lock;
}

ProcessHandle LinuxSystem::OpenProcess(std::uint32_t access, bool, std::int32_t pid) {
    const auto lock = Lock();
    return held_.Open(access, pid);
}

void LinuxSystem::CloseHandle(ProcessHandle handle) {
    const auto lock = Lock();
    const auto lastOnPid = held_.Close(handle);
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
    const auto lock = Lock();
    bytesNeeded = 0;
    children_.ReapExited([this](std::int32_t pid) { return held_.Holds(pid); });
    if (!ListProcessIds(idScratch_)) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    known_.KeepOnly(idScratch_, [this](std::int32_t pid) { return held_.Holds(pid); });
    // After a steep fall in the number of processes, the records of the
    // gone ones have been freed by now: their room goes back to the system.
    if (spikeTrimmer_.ShouldTrim(held_.Size())) {
        known_.Compact();
        held_.Compact();
        idScratch_.shrink_to_fit();
        modules_.ReleaseBuffers();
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

bool LinuxSystem::EnumProcessModules(ProcessHandle handle, std::span<ModuleHandle> modules,
                                     std::uint32_t& bytesNeeded) {
    const auto lock = Lock();
    return modules_.EnumProcessModules(handle, modules, bytesNeeded);
}

std::string LinuxSystem::GetModuleBaseName(ProcessHandle process, ModuleHandle module) {
    const auto lock = Lock();
    return modules_.ModuleName(process, module, false);
}

std::string LinuxSystem::GetModuleFileNameEx(ProcessHandle process, ModuleHandle module) {
    const auto lock = Lock();
    return modules_.ModuleName(process, module, true);
}

bool LinuxSystem::GetModuleInformation(ProcessHandle handle, ModuleHandle module,
                                       ModuleInfo& info) {
    const auto lock = Lock();
    return modules_.GetModuleInformation(handle, module, info);
}

bool LinuxSystem::GetProcessMemoryInfo(ProcessHandle handle, MemoryCounters& counters) {
    const auto lock = Lock();
    HeldProcess* const held = held_.Granted(handle, {kQueryRights});
    if (held == nullptr)
        return false;
    HeldProcess& process = *held;
    counters = MemoryCounters{};
    if (process.kernelThread)
        return true;
    // A process whose main thread has exited is measured through a live
    // thread: the thread group's memory is one.
    if (held_.FactsOf(process, KnownProcesses::Age::kRecent) == nullptr)
        return process.ended; // an ended process uses no memory
    counters = CountersFrom(known_.Status(), known_.Stat());
    return true;
}

bool LinuxSystem::QueryFullProcessImageName(ProcessHandle handle, std::string& path) {
    const auto lock = Lock();
    std::string found = modules_.ModuleName(handle, 0, true);
    if (found.empty())
        return false;
    path = std::move(found);
    return true;
}

bool LinuxSystem::QuerySystemProcessList(std::vector<ListedProcess>& processes) {
    const auto lock = Lock();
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
        listed.imageName = modules_.ListedImageName(*known);
        processes.push_back(std::move(listed));
    }
    return true;
}

bool LinuxSystem::TerminateProcess(ProcessHandle handle, std::uint32_t) {
    const auto lock = Lock();
    HeldProcess* const held = held_.Granted(handle, {kProcessTerminate});
    if (held == nullptr)
        return false;
    // A kernel thread ignores every signal: ending one cannot succeed.
    if (held->kernelThread) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    const int error = held_.Signal(*held, SIGKILL);
    if (error != 0) {
        // A process that has ended refuses termination, as on Windows.
        SetLastError(Gone(error) ? kErrorAccessDenied : ErrorCodeFromErrno(error));
        return false;
    }
    return true;
}

std::uint32_t LinuxSystem::WaitForSingleObject(ProcessHandle handle, std::uint32_t timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto msLeft = [&] {
        if (timeoutMs == kInfinite)
            return -1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
    };
    for (;;) {
        UniqueFd pidfd;
        {
            const auto lock = Lock();
            HeldProcess* const held = held_.Granted(handle, {kSynchronize});
            if (held == nullptr)
                return kWaitFailed;
            HeldProcesses::Reach reach = held_.ReachProcess(*held);
            if (reach.state == HeldProcesses::State::kUnknown) {
                SetLastErrorFromErrno(reach.error);
                return kWaitFailed;
            }
            // An exited child that nobody has reaped yet has ended.
            if (reach.state != HeldProcesses::State::kRunning)
                return kWaitObject0;
            pidfd = std::move(reach.pidfd);
        }
        if (pidfd)
            return PollPidfd(pidfd.Get(), msLeft);
        // Without a pidfd the process is looked at again every few
        // milliseconds, each time checked to be the one held.
        const int left = msLeft();
        if (left == 0)
            return kWaitTimeout;
        Sleep(static_cast<std::uint32_t>(left < 0 ? kPollWithoutPidfdMs
                                                  : std::min(left, kPollWithoutPidfdMs)));
    }
}

bool LinuxSystem::GetFileDisplayName(std::string_view path, std::string& displayName) {
    const auto lock = Lock();
    const auto name = desktopIndex_.DisplayNameOf(path);
    if (!name)
        return false;
    displayName = *name;
    return true;
}

std::int32_t LinuxSystem::LaunchProgram(std::string_view commandLine, int) {
    const auto lock = Lock();
    return children_.Launch(commandLine);
}

std::string LinuxSystem::FormatMessage(std::uint32_t code) {
    return ErrorCodeText(code);
}

NumberFormat LinuxSystem::UserNumberFormat() {
    const auto lock = Lock();
    if (!numberFormat_)
        numberFormat_ = ReadUserNumberFormat();
    return *numberFormat_;
}

void LinuxSystem::TraceDiagnostic(std::string_view line) {
    const int size = static_cast<int>(std::min<std::size_t>(line.size(), 4096));
    ::syslog(LOG_USER | LOG_DEBUG, "%.*s", size, line.data());
}

bool LinuxSystem::SetPriorityClass(ProcessHandle handle, std::uint32_t priorityClass) {
    const auto lock = Lock();
    HeldProcess* const held = held_.Granted(handle, {kProcessSetInformation});
    if (held == nullptr)
        return false;
    const std::optional<int> nice = NiceOfPriorityClass(priorityClass);
    if (!nice) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    HeldProcess& process = *held;
    // setpriority() takes a PID: the check right before it holds unless
    // the process dies and its PID is reaped and given out again within
    // the call. Our own children are not reaped while held, so for them
    // that cannot happen.
    const HeldProcesses::Reach reach = held_.ReachProcess(process);
    if (reach.state != HeldProcesses::State::kRunning) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    const int error = SetNiceOfProcess(known_.ProcessDirectory(), process.pid, *nice);
    if (error != 0) {
        SetLastError(Gone(error) ? kErrorAccessDenied : ErrorCodeFromErrno(error));
        return false;
    }
    return true;
}

std::uint32_t LinuxSystem::GetPriorityClass(ProcessHandle handle) {
    const auto lock = Lock();
    HeldProcess* const held = held_.Granted(handle, {kQueryRights});
    if (held == nullptr)
        return 0;
    HeldProcess& process = *held;
    if (process.ended) {
        SetLastError(kErrorAccessDenied);
        return 0;
    }
    // A fresh stat: the nice value may have changed since the last look.
    if (held_.FactsOf(process, KnownProcesses::Age::kNow) == nullptr) {
        if (process.ended)
            SetLastError(kErrorAccessDenied);
        return 0;
    }
    return PriorityClassOfNice(static_cast<int>(known_.Stat().nice));
}

bool LinuxSystem::GetProcessCreationTime(ProcessHandle handle, std::uint64_t& creationTime) {
    const auto lock = Lock();
    const HeldProcess* const process = held_.Granted(handle, {kQueryRights});
    if (process == nullptr)
        return false;
    creationTime = HeldProcesses::CreationTime(*process);
    return true;
}

void LinuxSystem::CloseWindowlessProcess(std::int32_t processID) {
    const auto lock = Lock();
    if (processID <= 0)
        return;
    if (HeldProcess* held = held_.Find(processID)) {
        held_.Signal(*held, SIGTERM);
        return;
    }
    // No record: the process that the PID names now.
    const UniqueFd pidfd = OpenPidfd(processID);
    const bool sent = pidfd && SendSignal(pidfd.Get(), SIGTERM) == 0;
    if (!sent && PidfdsRefused(errno))
        ::kill(processID, SIGTERM);
}

void LinuxSystem::IncludeDisplaysOf(std::int32_t processID) {
    DisplayConnections connections;
    {
        const auto lock = Lock();
        if (processID <= 0 || !LookAtVeryProcess(processID))
            return;
        connections = LookedAtConnections();
    }
    std::lock_guard lock(windowsMutex_);
    for (const std::string& listener : connections.x11)
        windows_.Include(listener);
    if (!connections.told || !connections.wayland.empty())
        gnomeWindows_.IncludeWindowsOf(processID);
}

bool LinuxSystem::CloseExtensionMissing() {
    std::lock_guard lock(windowsMutex_);
    return gnomeWindows_.ShellLacksExtension();
}

bool LinuxSystem::IsDisplayClient(std::int32_t processID) {
    if (processID <= 0)
        return false;
    const auto lock = Lock();
    // The very process, as for LookAtVeryProcess; one that has gone is no
    // client of anything.
    if (HeldProcess* held = held_.Find(processID)) {
        const auto reach = held_.ReachProcess(*held);
        if (reach.state == HeldProcesses::State::kEnded ||
            reach.state == HeldProcesses::State::kExited)
            return false;
        if (reach.state != HeldProcesses::State::kRunning)
            return true;
    } else {
        KnownProcess* known = nullptr;
        const int error = known_.Look(processID, KnownProcesses::Age::kNow, known);
        if (error != 0)
            return !Gone(error);
    }
    const auto connections = LookedAtConnections();
    return !connections.told || connections.Any();
}

DisplayConnections LinuxSystem::LookedAtConnections() {
    const auto compositor = wayland::CompositorSocketPath();
    return DisplayConnectionsOf(known_.Directory(),
                                compositor ? std::span(&*compositor, 1) : std::span<std::string>());
}

bool LinuxSystem::IsCompositorClient(std::int32_t pid, const std::vector<std::int32_t>& named) {
    const auto socket = wayland::CompositorSocketPath();
    if (!socket || pid <= 0)
        return false;
    const auto lock = Lock();
    return LookAtVeryProcess(pid) &&
           IsSoleCompositorClient(*socket, known_.Directory(), pid, named);
}

bool LinuxSystem::NamesAnotherProcess(std::int32_t pid) {
    const auto lock = Lock();
    return held_.NamesAnotherProcess(pid);
}

bool LinuxSystem::LookAtVeryProcess(std::int32_t pid) {
    // Either way the latest look is then of the very process, and its /proc
    // directory fails every read once that process is gone.
    if (HeldProcess* held = held_.Find(pid))
        return held_.ReachProcess(*held).state == HeldProcesses::State::kRunning;
    KnownProcess* known = nullptr;
    return known_.Look(pid, KnownProcesses::Age::kNow, known) == 0;
}

UniqueFd LinuxSystem::DirectoryOfVeryProcess(std::int32_t pid) {
    const auto lock = Lock();
    if (pid <= 0 || !LookAtVeryProcess(pid))
        return {};
    return UniqueFd(::fcntl(known_.Directory(), F_DUPFD_CLOEXEC, 0));
}

WindowServices* LinuxSystem::ServicesOf(WindowHandle window) {
    for (WindowServices* services :
         {static_cast<WindowServices*>(&windows_), static_cast<WindowServices*>(&desktopWindows_),
          static_cast<WindowServices*>(&kwinWindows_),
          static_cast<WindowServices*>(&gnomeWindows_)})
        if (services->Gives(window))
            return services;
    return nullptr;
}

void LinuxSystem::EnumWindows(const std::function<bool(WindowHandle)>& callback) {
    std::lock_guard lock(windowsMutex_);
    bool goOn = true;
    windows_.EnumWindows([&](WindowHandle window) { return goOn = callback(window); });
    if (!goOn)
        return;
    // One Wayland desktop: sway where its socket is named, else KWin or
    // GNOME Shell where the session bus has one (each gives nothing where
    // it has not).
    if (!desktopWindows_.SocketPath().empty()) {
        desktopWindows_.EnumWindows(callback);
        return;
    }
    kwinWindows_.EnumWindows([&](WindowHandle window) { return goOn = callback(window); });
    if (goOn)
        gnomeWindows_.EnumWindows(callback);
}

std::uint32_t LinuxSystem::GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) {
    std::lock_guard lock(windowsMutex_);
    // The owner has been checked against the process this program means by
    // its PID (DirectoryOfVeryProcess, IsCompositorClient): by the X11
    // services once per look at a server, by the desktop's for each PID it
    // reports.
    WindowServices* const services = ServicesOf(window);
    if (!services) {
        if (processID)
            *processID = 0;
        return 0;
    }
    return services->GetWindowThreadProcessId(window, processID);
}

std::intptr_t LinuxSystem::GetWindowLong(WindowHandle window, int index) {
    std::lock_guard lock(windowsMutex_);
    WindowServices* const services = ServicesOf(window);
    return services ? services->GetWindowLong(window, index) : 0;
}

bool LinuxSystem::PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) {
    std::lock_guard lock(windowsMutex_);
    WindowServices* const services = ServicesOf(window);
    if (!services)
        return false;
    if (message == kWmClose) {
        std::int32_t owner = 0;
        services->GetWindowThreadProcessId(window, &owner);
        // A window whose owner cannot be established is asked by no one.
        if (owner == 0 || NamesAnotherProcess(owner))
            return false;
    }
    return services->PostMessage(window, message, wParam, lParam);
}

bool LinuxSystem::IsWindowVisible(WindowHandle window) {
    std::lock_guard lock(windowsMutex_);
    WindowServices* const services = ServicesOf(window);
    return services && services->IsWindowVisible(window);
}

std::string LinuxSystem::GetClassName(WindowHandle window) {
    std::lock_guard lock(windowsMutex_);
    WindowServices* const services = ServicesOf(window);
    return services ? services->GetClassName(window) : std::string();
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

// The Linux backend of the system seam: the process services on procfs
// and pidfds, launching without a shell, desktop-entry display names, the
// user's number format and syslog as the diagnostic trace.
#pragma once

#include "platform/System.h"
#include "platform/linux/ChildLauncher.h"
#include "platform/linux/DesktopEntries.h"
#include "platform/linux/HandleTable.h"
#include "platform/linux/MemoryTrim.h"
#include "platform/linux/ModuleCache.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStat.h"
#include "platform/linux/ProcStatus.h"
#include "platform/linux/UniqueFd.h"
#include "platform/linux/x11/X11WindowServices.h"

#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vellmark::linux_backend {

class LinuxSystem final : public System {
public:
    LinuxSystem();

    int PlatformId() override { return kPlatformNT; }

    // inherit has no meaning here: handles are not descriptors.
    ProcessHandle OpenProcess(std::uint32_t access, bool inherit, std::int32_t pid) override;
    void CloseHandle(ProcessHandle handle) override;
    bool EnumProcesses(std::span<std::int32_t> ids, std::uint32_t& bytesNeeded) override;
    bool EnumProcessModules(ProcessHandle process, std::span<ModuleHandle> modules,
                            std::uint32_t& bytesNeeded) override;
    std::string GetModuleBaseName(ProcessHandle process, ModuleHandle module) override;
    std::string GetModuleFileNameEx(ProcessHandle process, ModuleHandle module) override;
    // The entry point is known for the executable only (from the auxiliary
    // vector); other modules give 0.
    bool GetModuleInformation(ProcessHandle process, ModuleHandle module,
                              ModuleInfo& info) override;
    bool GetProcessMemoryInfo(ProcessHandle process, MemoryCounters& counters) override;
    // The process is killed by SIGKILL; exitCode cannot be passed on.
    bool TerminateProcess(ProcessHandle process, std::uint32_t exitCode) override;
    std::uint32_t WaitForSingleObject(ProcessHandle process, std::uint32_t timeoutMs) override;
    // The start time of stat, in clock ticks since boot, times 2^24, plus
    // the low 24 bits of the process's pidfd number (0 on a kernel
    // without one): so two processes that had one PID within one clock
    // tick get two values, and a later start a larger value.
    bool GetProcessCreationTime(ProcessHandle process, std::uint64_t& creationTime) override;
    // Linux has no folder of the system's own Windows programs: "".
    std::string GetSystemDirectory() override { return ""; }

    bool GetFileDisplayName(std::string_view path, std::string& displayName) override;
    // showWindow has no effect: a Linux program places its own windows.
    std::int32_t LaunchProgram(std::string_view commandLine, int showWindow) override;

    std::string FormatMessage(std::uint32_t code) override;
    NumberFormat UserNumberFormat() override;
    void TraceDiagnostic(std::string_view line) override;

    // Priority classes are nice values (PriorityClasses.h). Setting needs
    // the set-information right and gives every thread of the process the
    // class's nice value; reading needs the query right.
    bool SetPriorityClass(ProcessHandle process, std::uint32_t priorityClass) override;
    std::uint32_t GetPriorityClass(ProcessHandle process) override;

    // SIGTERM, only ever to the very process: when this program holds a
    // handle on the PID, to the process that handle is and to no newer
    // process that reused its PID. Nothing when there is no such process.
    void CloseWindowlessProcess(std::int32_t processID) override;

    void Sleep(std::uint32_t milliseconds) override;

    // Linux hosts no 16-bit Windows tasks: the host list is always empty.
    void
    VDMEnumProcessWOW(const std::function<bool(std::int32_t, std::uint32_t)>& callback) override;
    void VDMEnumTaskWOWEx(
        std::int32_t processID,
        const std::function<bool(std::uint32_t, std::uint16_t, std::uint16_t, std::string_view,
                                 std::string_view)>& callback) override;
    bool VDMTerminateTaskWOW(std::int32_t processID, std::uint16_t hTask16) override;

    // The windows of the X server that $DISPLAY names (X11WindowServices).
    // While this program holds a handle on a PID whose process has ended,
    // that PID means the ended process: windows of a newer process that
    // reused it are owned by no process we know (ID 0), and close requests
    // to them are refused, so that ending a held process never reaches
    // the newer one.
    void EnumWindows(const std::function<bool(WindowHandle)>& callback) override;
    std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) override;
    std::intptr_t GetWindowLong(WindowHandle window, int index) override;
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    bool IsWindowVisible(WindowHandle window) override;
    std::string GetClassName(WindowHandle window) override;

private:
    // The /proc directory of the process looked at last, kept open between
    // calls so that the calls of one refresh on one process share it. It
    // pins that process: once it is gone, reads through it fail, even if
    // its PID has been given to a new process. With no process in it, it
    // holds a placeholder descriptor.
    struct OpenDirectory {
        std::int32_t pid = 0;
        std::uint64_t startTime = 0;
        UniqueFd fd;
        ProcStat stat;
        std::string comm;
        ProcStatus status;
        // Facts read by an open, for the first counter query after it.
        bool countersFresh = false;
        // status was read by the open just made, for its module list.
        bool statusFromOpen = false;
        // The probes of an open that was refused, for the next open of the
        // same PID (callers try narrower masks one after the other).
        bool fromRefusedOpen = false;
        int vmReadProbe = -1;
        int signalProbe = -1;
        int reniceProbe = -1;
    };

    struct Resolved {
        const HandleEntry* handle = nullptr;
        HeldProcess* process = nullptr;
    };
    // The process of a handle that holds, of each right group, at least one
    // right; null with the last error set (6 unknown handle, 5 not granted).
    HeldProcess* Granted(ProcessHandle handle, std::initializer_list<std::uint32_t> rights);

    // Reads stat and status of pid into directory_ (reusing its descriptor
    // when it already shows pid); an errno on failure.
    int LookAt(std::int32_t pid);
    void ResetDirectory();
    int ReadDirectory(std::int32_t pid);
    // The /proc directory descriptor of a held process, its identity
    // checked; -1 when the process has ended (then marked so).
    int DirectoryOf(HeldProcess& process);
    void MarkEnded(HeldProcess& process);
    Resolved Resolve(ProcessHandle handle);
    ProcessHandle OpenEnded(HeldProcess& process, std::uint32_t granted);
    // A pidfd of the held process, zombie or not, with its identity
    // checked; on success directory_ shows that process. Empty when it has
    // ended (then marked so), or with error set to the errno of a look that
    // failed for another reason.
    UniqueFd IdentifiedPidfd(HeldProcess& process, int& error);
    // The same for a process that has not exited: empty for a zombie.
    UniqueFd VerifiedPidfd(HeldProcess& process);
    const std::string* ExePath(HeldProcess& process);
    bool LoadModules(HeldProcess& process);
    // Whether the process still looks as it did when its modules were
    // read (start time, executable and code sizes).
    bool ModulesUnchanged(HeldProcess& process);
    // Whether pid is held by a handle whose process it no longer names.
    bool NamesAnotherProcess(std::int32_t pid);
    const Module* FindModule(HeldProcess& process, ModuleHandle module, bool& isExe);
    std::string ModuleName(ProcessHandle handle, ModuleHandle module, bool fullPath);

    std::mutex mutex_;
    std::uint32_t effectiveUid_;
    HandleTable handles_;
    OpenDirectory directory_;
    UniqueFd placeholder_;
    ChildLauncher children_;
    DesktopIndex desktopIndex_;
    std::optional<NumberFormat> numberFormat_;
    std::vector<std::int32_t> idScratch_;
    std::string mapsScratch_;
    ProcFileReader fileReader_;
    ModuleCache moduleCache_;
    SpikeTrimmer spikeTrimmer_;

    // Window calls nest (the enumeration's callback makes more of them), so
    // their lock is recursive; it is taken before mutex_, never after.
    std::recursive_mutex windowsMutex_;
    linux_x11::X11WindowServices windows_;
};

} // namespace vellmark::linux_backend

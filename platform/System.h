// SPDX-License-Identifier: MIT
// The system seam: the operating-system services that the inventory and the
// ending routines call, in the shape of the Windows calls they were designed
// around. Buffers are spans, sizes and "needed" counts are bytes, a failed
// call leaves its code in the calling thread's last error (LastError.h).
#pragma once

#include "platform/ErrorCodes.h"
#include "platform/Handles.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark {

// Platform id of the NT family, as the version query reports it.
inline constexpr int kPlatformNT = 2;

// Process access rights.
inline constexpr std::uint32_t kProcessTerminate = 0x0001;
inline constexpr std::uint32_t kProcessVmRead = 0x0010;
inline constexpr std::uint32_t kProcessSetInformation = 0x0200;
inline constexpr std::uint32_t kProcessQueryInformation = 0x0400;
// Enough to name a process and read its counters and times, no more; the
// query right holds it.
inline constexpr std::uint32_t kProcessQueryLimitedInformation = 0x1000;
inline constexpr std::uint32_t kSynchronize = 0x00100000;
inline constexpr std::uint32_t kProcessAllAccess = 0x001F0FFF;

// Results of WaitForSingleObject.
inline constexpr std::uint32_t kWaitObject0 = 0;
inline constexpr std::uint32_t kWaitTimeout = 258;
inline constexpr std::uint32_t kWaitFailed = 0xFFFFFFFF;
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

// Window manager values.
inline constexpr int kGwlHwndParent = -8;
inline constexpr std::uint32_t kWmClose = 0x0010;

// Priority classes.
inline constexpr std::uint32_t kIdlePriorityClass = 0x0040;
inline constexpr std::uint32_t kBelowNormalPriorityClass = 0x4000;
inline constexpr std::uint32_t kNormalPriorityClass = 0x0020;
inline constexpr std::uint32_t kAboveNormalPriorityClass = 0x8000;
inline constexpr std::uint32_t kHighPriorityClass = 0x0080;
inline constexpr std::uint32_t kRealtimePriorityClass = 0x0100;

// The process memory counters. Sizes are 64-bit so that 2 GB and more
// stay positive; cb is the record's own size.
struct MemoryCounters {
    std::uint32_t cb = sizeof(MemoryCounters);
    std::int64_t PageFaultCount = 0;
    std::int64_t PeakWorkingSetSize = 0;
    std::int64_t WorkingSetSize = 0;
    std::int64_t QuotaPeakPagedPoolUsage = 0;
    std::int64_t QuotaPagedPoolUsage = 0;
    std::int64_t QuotaPeakNonPagedPoolUsage = 0;
    std::int64_t QuotaNonPagedPoolUsage = 0;
    std::int64_t PageFileUsage = 0;
    std::int64_t PeakPageFileUsage = 0;
};

struct ModuleInfo {
    std::uintptr_t BaseOfDll = 0;
    std::uint64_t SizeOfImage = 0;
    std::uintptr_t EntryPoint = 0;
};

// One process as the system's own process list shows it: what can be
// known of a process without opening it.
struct ListedProcess {
    std::int32_t pid = 0;
    std::string imageName; // its executable's file name
    // As GetProcessCreationTime gives it; 0 where the list does not say.
    std::uint64_t creationTime = 0;
    MemoryCounters counters;
};

// The user's separators for formatting numbers (UTF-8; a separator may be
// more than one byte, or empty for no grouping).
struct NumberFormat {
    std::string grouping = ",";
    std::string decimal = ".";
};

// What a backend may keep between calls, whatever their order:
// - A process is named by its ID and its start time, and by the system's
//   own lifelong number of it where the start time alone cannot tell it
//   from a later process that got the same ID. What the backend knows of
//   a process serves only the process it was learnt of.
// - Kept while the process runs unchanged: the rights the system grants
//   this program on it (until its user or group IDs change or it runs a
//   new image; Linux: the right to end is checked at each open, unless
//   its answer cannot change while the IDs and the image stand,
//   AccessRights.h; the others are seen with the next change that a look
//   shows, KnownProcesses.h), its
//   executable's path and its module list (until it runs a new image or
//   the size of its executable mappings changes, as loading or unloading
//   a library does; not when its heap grows or it maps data). A change is
//   seen at the next call that looks at the process. A change that keeps
//   that size (one library swapped for another of the same code size
//   between two looks, a data mapping of a module's own file) is seen
//   only once the image or that size next changes, so the list may be as
//   old as the latest such change (Linux: KnownProcesses.h). Forgotten
//   once the process is no longer enumerated and no handle is held on it.
//   They may be learnt ahead of the first call, while the program starts
//   (Linux: LookAhead.h), and serve only as any kept fact does. Linux: an
//   enumeration and the modules' names need only which files are mapped
//   executable and where; a module's base and size are read when first
//   asked for (ModuleOutline.h), so they are as of that call, and a
//   module unloaded by then gives none.
// - The page faults, priority and whether a process is a zombie are read
//   anew, at most once per few milliseconds: one read serves the calls on
//   the same process right after it (Linux: 5 ms). The other counters,
//   the working set among them, are read anew where that look shows that
//   they may have changed, and kept while it shows they stand (Linux: as
//   of the latest change of the virtual size, of the resident size as
//   stat counts it, of the page faults or of the image;
//   KnownProcesses.h). Reading anew may be through files kept open on
//   the process (Linux: its stat, which the kernel writes anew for a read
//   from its start, and which fails once the process is gone, even if its
//   ID names a newer one).
// - OpenProcess looks at the ID anew, so that the handle is of the process
//   that has the ID now; only a refused open's look serves a narrower
//   open of the same ID right after it.
// - Ending, waiting, renicing and close requests check the process's
//   identity afresh each time: no kept right or identity lets a call act
//   on a process it may no longer act on, nor on a newer process that
//   reused the ID.
class System {
public:
    virtual ~System() = default;

    // --- version ---
    virtual int PlatformId() = 0;

    // --- processes ---
    virtual ProcessHandle OpenProcess(std::uint32_t access, bool inherit, std::int32_t pid) = 0;
    virtual void CloseHandle(ProcessHandle handle) = 0;
    // Writes the IDs that fit; bytesNeeded is the size of the whole list.
    // Fails (false) with bytesNeeded > ids.size_bytes() when the list does
    // not fit.
    virtual bool EnumProcesses(std::span<std::int32_t> ids, std::uint32_t& bytesNeeded) = 0;
    // As EnumProcesses, for module handles; the executable's module first.
    // A call that succeeds writes every handle that bytesNeeded counts.
    virtual bool EnumProcessModules(ProcessHandle process, std::span<ModuleHandle> modules,
                                    std::uint32_t& bytesNeeded) = 0;
    // File name alone, and full path; "" on failure. Module 0 is the
    // executable.
    virtual std::string GetModuleBaseName(ProcessHandle process, ModuleHandle module) = 0;
    virtual std::string GetModuleFileNameEx(ProcessHandle process, ModuleHandle module) = 0;
    virtual bool GetModuleInformation(ProcessHandle process, ModuleHandle module,
                                      ModuleInfo& info) = 0;
    // Needs the limited query right.
    virtual bool GetProcessMemoryInfo(ProcessHandle process, MemoryCounters& counters) = 0;
    // The full path of the process's executable; needs only the limited
    // query right.
    virtual bool QueryFullProcessImageName(ProcessHandle process, std::string& path) = 0;
    // Every process of the system's own list, with its image name and
    // memory counters, read in one go without opening any process.
    virtual bool QuerySystemProcessList(std::vector<ListedProcess>& processes) = 0;
    virtual bool TerminateProcess(ProcessHandle process, std::uint32_t exitCode) = 0;
    virtual std::uint32_t WaitForSingleObject(ProcessHandle process, std::uint32_t timeoutMs) = 0;
    // When the process started, in the system's own units (clock ticks
    // since boot, scaled, with a per-process count below them on Linux;
    // 100 ns since 1601 on Windows): with its ID it
    // names one process, never a later one that reused the ID. Needs the
    // limited query right.
    virtual bool GetProcessCreationTime(ProcessHandle process, std::uint64_t& creationTime) = 0;
    // The folder of the system's own programs; "" where the system has
    // none (Linux), so that no file there counts as the system's own.
    virtual std::string GetSystemDirectory() = 0;

    // --- shell ---
    // The shell's display name of a file, as the shell's fixed-size field
    // holds it (it may carry a NUL and what follows). false: none.
    virtual bool GetFileDisplayName(std::string_view path, std::string& displayName) = 0;

    // Starts a program from a command line; showWindow is the show-window
    // code 0..6 for its first window. Gives the new process's ID; a program
    // that does not start raises std::system_error naming the program.
    virtual std::int32_t LaunchProgram(std::string_view commandLine, int showWindow) = 0;

    // --- text ---
    // Negative, zero or positive as a sorts before, with or after b in the
    // user's language, case ignored (UTF-8).
    virtual int CompareStringEx(std::string_view a, std::string_view b) = 0;

    // --- errors and formats ---
    // The system's message text for an error code; "" when it has none.
    virtual std::string FormatMessage(std::uint32_t code) = 0;
    virtual NumberFormat UserNumberFormat() = 0;
    // The diagnostic trace of failed calls, which the user never sees.
    virtual void TraceDiagnostic(std::string_view line) = 0;

    // --- priority ---
    virtual bool SetPriorityClass(ProcessHandle process, std::uint32_t priorityClass) = 0;
    // 0 on failure.
    virtual std::uint32_t GetPriorityClass(ProcessHandle process) = 0;

    // --- windows ---
    // Calls back once for every top-level window, hidden ones included,
    // until the callback gives false.
    virtual void EnumWindows(const std::function<bool(WindowHandle)>& callback) = 0;
    // The owning thread's ID, 0 when the window is gone; writes the owning
    // process's ID where processID is not null.
    virtual std::uint32_t GetWindowThreadProcessId(WindowHandle window,
                                                   std::int32_t* processID) = 0;
    // kGwlHwndParent gives the owner window's handle value, 0 for none.
    virtual std::intptr_t GetWindowLong(WindowHandle window, int index) = 0;
    virtual bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) = 0;
    virtual bool IsWindowVisible(WindowHandle window) = 0;
    // "" on failure.
    virtual std::string GetClassName(WindowHandle window) = 0;
    // Makes the window enumerations from now on list the windows of every
    // display the process is connected to, where a system has more than
    // one (on Linux, each local X server it is a client of); nothing on
    // Windows.
    virtual void IncludeDisplaysOf(std::int32_t /*processID*/) {}
    // Asks a process that was sent no window close request to close by the
    // system's own means (SIGTERM on Linux); does nothing on Windows.
    virtual void CloseWindowlessProcess(std::int32_t processID) = 0;
    // Whether that request would end the process without asking it: a
    // client of a display server, whose toolkit dies on the signal and
    // loses unsaved work (on Linux a client of any X server or Wayland
    // compositor, and a running process whose connections cannot be
    // told). false for a process that has gone, and always on Windows.
    virtual bool IsDisplayClient(std::int32_t processID) = 0;
    // Whether the desktop would let this program ask windows to close once
    // the user turns on the program's extension for it (GNOME Shell
    // without it); false elsewhere, and always on Windows.
    virtual bool CloseExtensionMissing() { return false; }

    // --- time ---
    // Blocks the thread; no events are handled meanwhile.
    virtual void Sleep(std::uint32_t milliseconds) = 0;

    // --- 16-bit tasks ---
    // Calls back for each process that hosts 16-bit Windows tasks until the
    // callback gives true.
    virtual void VDMEnumProcessWOW(
        const std::function<bool(std::int32_t processID, std::uint32_t attributes)>& callback) = 0;
    // Calls back for each 16-bit task of a host until the callback gives true.
    virtual void
    VDMEnumTaskWOWEx(std::int32_t processID,
                     const std::function<bool(std::uint32_t threadID, std::uint16_t hModule16,
                                              std::uint16_t hTask16, std::string_view moduleName,
                                              std::string_view fileName)>& callback) = 0;
    virtual bool VDMTerminateTaskWOW(std::int32_t processID, std::uint16_t hTask16) = 0;
};

// The process-wide current system: the native one unless a scope installs
// another (tests install the simulated system).
System& CurrentSystem();

// Installs a system for the lifetime of the guard, then restores the one
// before it.
class ScopedSystem {
public:
    explicit ScopedSystem(System& system);
    ~ScopedSystem();
    ScopedSystem(const ScopedSystem&) = delete;
    ScopedSystem& operator=(const ScopedSystem&) = delete;

private:
    System* previous_;
};

} // namespace vellmark

// SPDX-License-Identifier: MIT
// The Linux backend of the system seam: the process services on procfs
// and pidfds, launching without a shell, desktop-entry display names, the
// user's number format and syslog as the diagnostic trace. A façade: the
// held processes and their identity (HeldProcesses), what is known of each
// process (KnownProcesses), the module queries (ModuleQueries) and the
// window services each live in a class of their own.
#pragma once

#include "platform/System.h"
#include "platform/linux/ChildLauncher.h"
#include "platform/linux/DesktopEntries.h"
#include "platform/linux/HeldProcesses.h"
#include "platform/linux/KnownProcesses.h"
#include "platform/linux/LookAhead.h"
#include "platform/linux/MemoryTrim.h"
#include "platform/linux/ModuleQueries.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/SocketConnections.h"
#include "platform/linux/UserCollation.h"
#include "platform/linux/X11ClientCheck.h"
#include "platform/wayland/GnomeShellWindowServices.h"
#include "platform/wayland/KWinWindowServices.h"
#include "platform/wayland/SwayWindowServices.h"
#include "platform/x11/X11Displays.h"

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vellmark::linux_backend {

class LinuxSystem final : public System {
public:
    // identity gives the kernel's number of the process a pidfd names;
    // tests pass one that gives none, as a kernel before 6.9 does.
    explicit LinuxSystem(IdentitySource identity = ProcessIdentity);

    int PlatformId() override { return kPlatformNT; }

    // Starts the first look at the running processes on threads of its
    // own (LookAhead.h); the next call of any kind waits for it and keeps
    // what it learnt.
    void StartLookAhead();
    // Raises this program's soft descriptor limit to the hard one; the
    // programs launched from then on get the limit from before.
    void RaiseDescriptorLimit();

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
    // The executable's path, as GetModuleFileNameEx gives it for module 0.
    bool QueryFullProcessImageName(ProcessHandle process, std::string& path) override;
    // The processes of /proc, each named as GetModuleBaseName names an
    // open one (its executable's file name, else the name the kernel
    // keeps), with its counters; no creation times.
    bool QuerySystemProcessList(std::vector<ListedProcess>& processes) override;
    // The process is killed by SIGKILL; exitCode cannot be passed on.
    bool TerminateProcess(ProcessHandle process, std::uint32_t exitCode) override;
    std::uint32_t WaitForSingleObject(ProcessHandle process, std::uint32_t timeoutMs) override;
    // The start time of stat, in clock ticks since boot, times 2^24, plus
    // the low 24 bits of the process's pidfd number where the process was
    // first seen within the clock tick it started in (else 0, and 0 on a
    // kernel without such numbers): so two processes that had one PID
    // within one clock tick get two values, and a later start a larger
    // value. One process keeps one value while it is known.
    bool GetProcessCreationTime(ProcessHandle process, std::uint64_t& creationTime) override;
    // Linux has no folder of the system's own Windows programs: "".
    std::string GetSystemDirectory() override { return ""; }

    bool GetFileDisplayName(std::string_view path, std::string& displayName) override;
    // showWindow has no effect: a Linux program places its own windows.
    std::int32_t LaunchProgram(std::string_view commandLine, int showWindow) override;

    // The collation of the user's LC_COLLATE as the program found it at
    // start (UserCollation.h).
    int CompareStringEx(std::string_view a, std::string_view b) override {
        return collation_.Compare(a, b);
    }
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
    // The local X servers the process is a client of, as its sockets show
    // (SocketConnections.h), from then on (x11/X11Displays.h).
    // And the process's windows on GNOME Shell (GnomeShellWindowServices).
    void IncludeDisplaysOf(std::int32_t processID) override;
    // GNOME Shell runs the Wayland session without the program's extension.
    bool CloseExtensionMissing() override;
    // Holds a connection to any X server (any display, by its path, its
    // abstract name or TCP) or any Wayland compositor, or its sockets
    // cannot be told (SocketConnections.h): a client of a display other
    // than the one this program asks on has no window here, and must not
    // be signalled for that. A process that has gone is none.
    bool IsDisplayClient(std::int32_t processID) override;

    void Sleep(std::uint32_t milliseconds) override;

    // Linux hosts no 16-bit Windows tasks: the host list is always empty.
    void
    VDMEnumProcessWOW(const std::function<bool(std::int32_t, std::uint32_t)>& callback) override;
    void VDMEnumTaskWOWEx(
        std::int32_t processID,
        const std::function<bool(std::uint32_t, std::uint16_t, std::uint16_t, std::string_view,
                                 std::string_view)>& callback) override;
    bool VDMTerminateTaskWOW(std::int32_t processID, std::uint16_t hTask16) override;

    // The windows of the X server that $DISPLAY names and of the other X
    // servers included (X11Displays), then the Wayland-native windows of
    // the compositor that $SWAYSOCK names (SwayWindowServices) or, without
    // one, of the KWin on the session bus (KWinWindowServices) and those
    // that GNOME Shell's extension gives (GnomeShellWindowServices).
    // A window is a process's only when the process holds its client's
    // connection (x11/WindowOwners.h), read from the descriptors of the
    // process this program means by the PID. While this program holds a
    // handle on a PID whose process has ended, that PID means the ended
    // process: windows of a newer process that reused it are owned by no
    // process we know (ID 0). Close requests go only to windows with an
    // owner, so that ending a held process never reaches the newer one.
    void EnumWindows(const std::function<bool(WindowHandle)>& callback) override;
    std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) override;
    std::intptr_t GetWindowLong(WindowHandle window, int index) override;
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    bool IsWindowVisible(WindowHandle window) override;
    std::string GetClassName(WindowHandle window) override;

private:
    // The window services that give the window's handle; null for none.
    WindowServices* ServicesOf(WindowHandle window);
    // Whether pid is held by a handle whose process it no longer names.
    bool NamesAnotherProcess(std::int32_t pid);
    // Makes the latest look one of the process this program means by pid
    // (the held one, else the one that has the PID now); false when it
    // does not run. Takes no lock.
    bool LookAtVeryProcess(std::int32_t pid);
    // A descriptor of that process's /proc directory; none when it does
    // not run.
    UniqueFd DirectoryOfVeryProcess(std::int32_t pid);
    // Whether that process is the client of the windows that the Wayland
    // compositor of WAYLAND_DISPLAY names after it (CompositorClients.h).
    bool IsCompositorClient(std::int32_t pid, const std::vector<std::int32_t>& named);
    // That check, for the services of each Wayland desktop.
    wayland::ClientCheck CompositorClientCheck();
    // The display connections of the latest look's process, the compositor
    // of WAYLAND_DISPLAY among them whatever its socket is named. Takes no
    // lock.
    DisplayConnections LookedAtConnections();

    // Takes mutex_, and first what a look ahead has learnt.
    std::unique_lock<std::mutex> Lock();

    IdentitySource identity_;
    std::mutex mutex_;
    std::optional<LookAhead> lookAhead_;
    KnownProcesses known_;
    HeldProcesses held_;
    ModuleQueries modules_;
    ChildLauncher children_;
    DesktopIndex desktopIndex_;
    std::optional<NumberFormat> numberFormat_;
    UserCollation collation_;
    std::vector<std::int32_t> idScratch_;
    SpikeTrimmer spikeTrimmer_;

    // Window calls nest (the enumeration's callback makes more of them), so
    // their lock is recursive; it is taken before mutex_, never after.
    std::recursive_mutex windowsMutex_;
    X11ClientCheck windowClients_;
    x11::X11Displays windows_;
    wayland::SwayWindowServices desktopWindows_;
    wayland::KWinWindowServices kwinWindows_;
    wayland::GnomeShellWindowServices gnomeWindows_;
};

} // namespace vellmark::linux_backend

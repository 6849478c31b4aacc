// SPDX-License-Identifier: MIT
// A scriptable NT-family system in memory, for what a real system cannot
// produce on demand: processes that deny chosen accesses, module lists of
// any length, lists that grow between two calls, failures of any call.
// Windows with owners, threads and classes, what a process does when asked
// to close, hosts of 16-bit tasks, and a clock that waits and sleeps advance
// instead of blocking, with events scheduled on it. Every call is logged, so
// a test can assert the exact calls made, or none.
//
//     sim::SimulatedSystem sim;
//     sim.AddProcess(42).AddModule("C:\\app\\app.exe").counters.WorkingSetSize = 4096;
//     sim.Process(42).onWindowClose = sim::CloseResponse::Exit(300);
//     sim.AddWindow({.pid = 42, .threadID = 43});
//     vellmark::ScopedSystem guard(sim);
#pragma once

#include "platform/System.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::sim {

struct SimModule {
    std::string baseName;
    std::string path;
    ModuleInfo info; // info.BaseOfDll is the module's handle
};

// An open whose access mask holds every bit of `access` fails with `error`;
// access 0 matches every mask. As on Windows, a handle with the query
// right holds the limited query right too, which alone is enough for the
// counters, the creation time and the image path; a rule that denies the
// query right leaves the limited right to an open that asks for it alone.
struct AccessRule {
    std::uint32_t access = 0;
    std::uint32_t error = kErrorAccessDenied;
};

// What a process (or a 16-bit task) does when a window of it is asked to
// close, or when it is asked to close without a window. afterMs counts on
// the simulated clock; 0 is at once, before the request returns.
struct CloseResponse {
    enum class Action { Ignore, CloseWindow, Exit };
    Action action = Action::Ignore;
    std::uint32_t afterMs = 0;

    static CloseResponse Ignore() { return {}; }
    static CloseResponse CloseWindow(std::uint32_t afterMs = 0) {
        return {Action::CloseWindow, afterMs};
    }
    static CloseResponse Exit(std::uint32_t afterMs = 0) { return {Action::Exit, afterMs}; }
};

// A window; its handle is assigned when it is added (unless given).
struct SimWindow {
    WindowHandle handle{};
    std::int32_t pid = 0;
    std::uint32_t threadID = 0;
    WindowHandle owner{}; // the owner of a top-level window; none: 0
    bool topLevel = true; // child windows are not enumerated
    bool visible = true;
    std::string className{};
    bool exists = true;
    int closeRequests = 0; // WM_CLOSE messages received
};

// A 16-bit Windows task inside a host process; its windows belong to the
// host and to the task's thread.
struct SimTask {
    std::uint32_t threadID = 0;
    std::uint16_t hModule16 = 0;
    std::uint16_t hTask16 = 0;
    std::string moduleName{};
    std::string fileName{};
    CloseResponse onWindowClose{}; // Exit ends the task, not its host
};

struct SimProcess {
    std::int32_t pid = 0;
    std::vector<AccessRule> accessRules; // the first that matches applies
    std::vector<SimModule> modules;      // the executable first
    // The name in the system's process list; empty: the executable's file
    // name (the first module's).
    std::string listedName;
    MemoryCounters counters;
    bool ended = false;
    std::uint32_t exitCode = 0;
    std::uint64_t creationTime = 0; // a new one for every process added
    CloseResponse onWindowClose;    // for windows of threads that are no task
    CloseResponse onCloseRequest;   // CloseWindowlessProcess; CloseWindow ignores
    bool displayClient = false;     // IsDisplayClient
    std::uint32_t priorityClass = kNormalPriorityClass;
    bool wowHost = false; // listed by the 16-bit Windows host enumeration
    std::uint32_t wowAttributes = 0;
    std::vector<SimTask> tasks;

    SimProcess& Deny(std::uint32_t access, std::uint32_t error = kErrorAccessDenied);
    // Makes the process a 16-bit Windows host (if it was not) with this task.
    SimProcess& HostTask(SimTask task);
    // A module with the file name taken from the path and a base address of
    // its own (or the given one).
    SimProcess& AddModule(std::string path, ModuleInfo info = {});
    // `count` modules named "module<N>.dll" after those already there.
    SimProcess& AddModules(std::size_t count);
};

class SimulatedSystem : public System {
public:
    SimulatedSystem();

    // --- scripting: processes ---
    // Appended to the process list; the pid must be new.
    SimProcess& AddProcess(std::int32_t pid);
    // Process 0, as NT-family systems list it: every open fails with 87.
    SimProcess& AddIdleProcess();
    SimProcess& Process(std::int32_t pid);
    // Gone from the list and from OpenProcess; open handles stay usable.
    void RemoveProcess(std::int32_t pid);
    // Replaces the enumerated ID list (IDs need not have a process: their
    // opens fail with 87). Without it the list is the processes in order.
    void SetProcessList(std::vector<std::int32_t> ids);

    // Ends a process as if it exited: its windows and tasks go with it. An
    // ended process stays openable only while a handle to it is open.
    void ExitProcess(std::int32_t pid, std::uint32_t exitCode = 0);

    // --- scripting: windows ---
    WindowHandle AddWindow(SimWindow window);
    SimWindow& Window(WindowHandle handle);
    void DestroyWindow(WindowHandle handle);

    // --- scripting: 16-bit tasks ---
    SimTask* FindTask(std::int32_t pid, std::uint16_t hTask16);
    // The task leaves its host, its thread's windows are destroyed.
    void EndTask(std::int32_t pid, std::uint16_t hTask16);

    // --- the simulated clock, in ms from 0 ---
    // Waits on processes and Sleep advance it; they never block. An event
    // due exactly at a wait's deadline happens after the wait timed out.
    std::uint64_t Now() const { return now_; }
    // Runs every event due up to now + ms.
    void Advance(std::uint64_t ms);
    void At(std::uint64_t time, std::function<void()> action);
    void ExitProcessAt(std::uint64_t time, std::int32_t pid);
    void DestroyWindowAt(std::uint64_t time, WindowHandle window);
    void EndTaskAt(std::uint64_t time, std::int32_t pid, std::uint16_t hTask16);

    // --- scripting: the rest of the system ---
    void SetPlatformId(int platformId) { platformId_ = platformId; }
    void SetSystemDirectory(std::string folder) { systemDirectory_ = std::move(folder); }
    void SetNumberFormat(NumberFormat format) { numberFormat_ = std::move(format); }
    // The display name as the shell's fixed field holds it (NULs allowed).
    void SetDisplayName(std::string path, std::string rawDisplayName);
    void SetMessage(std::uint32_t code, std::string text);
    void SetLaunch(std::string commandLine, std::int32_t pid);
    // Launching this command line throws std::system_error with `error`.
    // Command lines without an entry fail with 2 (file not found).
    void SetLaunchFailure(std::string commandLine, std::uint32_t error);

    // --- failure injection ---
    // The next `times` calls of `call` (a System member name) fail with
    // `error`; the enumerations report `bytesNeeded`. times < 0: every call.
    void FailNext(std::string call, std::uint32_t error, int times = 1,
                  std::uint32_t bytesNeeded = 0);
    // An enumeration (EnumProcesses, EnumProcessModules) whose list does not
    // fit fills what fits and succeeds, reporting the whole size.
    void SucceedWhenShort(std::string call) { succeedWhenShort_[std::move(call)] = true; }

    // --- observation ---
    // "Name(arguments)" of every call, in order.
    const std::vector<std::string>& Calls() const { return calls_; }
    std::vector<std::string> Calls(std::string_view name) const;
    std::vector<std::string> CallNames() const;
    void ClearCalls() { calls_.clear(); }
    // The diagnostic trace lines, in order.
    const std::vector<std::string>& Trace() const { return trace_; }
    std::size_t OpenHandleCount() const;
    // Closes of handles that were not open (closed twice, or never issued).
    int StrayCloseCount() const { return strayCloseCount_; }

    // --- System ---
    int PlatformId() override;
    ProcessHandle OpenProcess(std::uint32_t access, bool inherit, std::int32_t pid) override;
    void CloseHandle(ProcessHandle handle) override;
    bool EnumProcesses(std::span<std::int32_t> ids, std::uint32_t& bytesNeeded) override;
    bool EnumProcessModules(ProcessHandle process, std::span<ModuleHandle> modules,
                            std::uint32_t& bytesNeeded) override;
    std::string GetModuleBaseName(ProcessHandle process, ModuleHandle module) override;
    std::string GetModuleFileNameEx(ProcessHandle process, ModuleHandle module) override;
    bool GetModuleInformation(ProcessHandle process, ModuleHandle module,
                              ModuleInfo& info) override;
    bool GetProcessMemoryInfo(ProcessHandle process, MemoryCounters& counters) override;
    // The first module's path; a process without modules fails with 31.
    bool QueryFullProcessImageName(ProcessHandle process, std::string& path) override;
    // Every process that has not ended, in the order they were added, with
    // its listed name, creation time and counters.
    bool QuerySystemProcessList(std::vector<ListedProcess>& processes) override;
    bool TerminateProcess(ProcessHandle process, std::uint32_t exitCode) override;
    std::uint32_t WaitForSingleObject(ProcessHandle process, std::uint32_t timeoutMs) override;
    bool GetProcessCreationTime(ProcessHandle process, std::uint64_t& creationTime) override;
    std::string GetSystemDirectory() override;
    bool GetFileDisplayName(std::string_view path, std::string& displayName) override;
    std::int32_t LaunchProgram(std::string_view commandLine, int showWindow) override;
    // Names with the capitals of the Latin, Greek and Cyrillic scripts
    // folded to small letters, by code point (FoldedOrder.h); not logged,
    // as a sort makes many.
    int CompareStringEx(std::string_view a, std::string_view b) override;
    std::string FormatMessage(std::uint32_t code) override;
    NumberFormat UserNumberFormat() override;
    void TraceDiagnostic(std::string_view line) override;
    bool SetPriorityClass(ProcessHandle process, std::uint32_t priorityClass) override;
    std::uint32_t GetPriorityClass(ProcessHandle process) override;
    void EnumWindows(const std::function<bool(WindowHandle)>& callback) override;
    std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) override;
    std::intptr_t GetWindowLong(WindowHandle window, int index) override;
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    bool IsWindowVisible(WindowHandle window) override;
    std::string GetClassName(WindowHandle window) override;
    void CloseWindowlessProcess(std::int32_t processID) override;
    bool IsDisplayClient(std::int32_t processID) override;
    void Sleep(std::uint32_t milliseconds) override;
    void VDMEnumProcessWOW(const std::function<bool(std::int32_t processID,
                                                    std::uint32_t attributes)>& callback) override;
    void
    VDMEnumTaskWOWEx(std::int32_t processID,
                     const std::function<bool(std::uint32_t threadID, std::uint16_t hModule16,
                                              std::uint16_t hTask16, std::string_view moduleName,
                                              std::string_view fileName)>& callback) override;
    bool VDMTerminateTaskWOW(std::int32_t processID, std::uint16_t hTask16) override;

private:
    struct OpenHandle {
        std::shared_ptr<SimProcess> process;
        std::uint32_t access = 0;
    };
    struct Failure {
        std::uint32_t error = 0;
        int times = 0;
        std::uint32_t bytesNeeded = 0;
    };

    void Log(std::string_view name, const std::string& arguments);
    // The injected failure of this call, if one is due; sets the last error.
    std::optional<Failure> TakeFailure(std::string_view call);
    // The process behind an open handle that was granted `access`; sets the
    // last error (6 unknown handle, 5 access not granted) when there is none.
    SimProcess* Granted(ProcessHandle handle, std::uint32_t access);
    const SimModule* FindModule(const SimProcess& process, ModuleHandle module) const;
    // The module that a name query asks about, after its log entry, its
    // injected failure and its access check; null with the last error set.
    const SimModule* NamedModule(std::string_view call, ProcessHandle process, ModuleHandle module);
    // The process with this ID that an open can reach: listed, or ended
    // but still held open by a handle.
    std::shared_ptr<SimProcess> Reachable(std::int32_t pid);
    SimProcess* Find(std::int32_t pid);
    bool HeldOpen(const SimProcess& process) const;
    // An existing window, or null with the last error 1400.
    SimWindow* ExistingWindow(WindowHandle handle);
    void EndProcessObject(SimProcess& process, std::uint32_t exitCode);
    void Respond(const CloseResponse& response, std::function<void()> close,
                 std::function<void()> exit);
    // Runs events due before `deadline` (at or before it when `inclusive`)
    // until `stop` holds; the clock ends at the last event run.
    void RunEventsUntil(std::uint64_t deadline, bool inclusive, const std::function<bool()>& stop);
    std::vector<std::int32_t> ListedIds() const;
    template <class T>
    bool FillList(std::string_view call, const std::vector<T>& list, std::span<T> buffer,
                  std::uint32_t& bytesNeeded);

    int platformId_ = kPlatformNT;
    std::string systemDirectory_ = "C:\\WINNT\\system32";
    std::uint64_t nextCreationTime_ = 1;
    NumberFormat numberFormat_;
    std::vector<std::shared_ptr<SimProcess>> processes_;
    std::deque<SimWindow> windows_; // in enumeration order
    std::uintptr_t nextWindow_ = 0x10000;
    std::uint64_t now_ = 0;
    std::multimap<std::uint64_t, std::function<void()>> events_; // by due time, then order
    std::optional<std::vector<std::int32_t>> processList_;
    std::map<std::uintptr_t, OpenHandle> handles_;
    std::uintptr_t nextHandle_ = 0x100;
    std::map<std::string, std::string, std::less<>> displayNames_;
    std::map<std::uint32_t, std::string> messages_;
    std::map<std::string, std::int32_t, std::less<>> launches_;
    std::map<std::string, std::uint32_t, std::less<>> launchFailures_;
    std::map<std::string, Failure, std::less<>> failures_;
    std::map<std::string, bool, std::less<>> succeedWhenShort_;
    std::vector<std::string> calls_;
    std::vector<std::string> trace_;
    int strayCloseCount_ = 0;
};

// The error codes the simulation gives besides 5 and 87, by the names the
// tests use for them.
using vellmark::kErrorFileNotFound;
using vellmark::kErrorInsufficientBuffer;
using vellmark::kErrorInvalidHandle;
using vellmark::kErrorInvalidWindowHandle;
using vellmark::kErrorPartialCopy;

} // namespace vellmark::sim

// A scriptable NT-family system in memory, for what a real system cannot
// produce on demand: processes that deny chosen accesses, module lists of
// any length, lists that grow between two calls, failures of any call.
// Every call is logged, so a test can assert the exact calls made, or none.
//
//     sim::SimulatedSystem sim;
//     sim.AddProcess(42).AddModule("C:\\app\\app.exe").counters.WorkingSetSize = 4096;
//     vellmark::ScopedSystem guard(sim);
#pragma once

#include "platform/System.h"

#include <cstdint>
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
// access 0 matches every mask.
struct AccessRule {
    std::uint32_t access = 0;
    std::uint32_t error = kErrorAccessDenied;
};

struct SimProcess {
    std::int32_t pid = 0;
    std::vector<AccessRule> accessRules; // the first that matches applies
    std::vector<SimModule> modules;      // the executable first
    MemoryCounters counters;
    bool ended = false;
    std::uint32_t exitCode = 0;

    SimProcess& Deny(std::uint32_t access, std::uint32_t error = kErrorAccessDenied);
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

    // --- scripting: the rest of the system ---
    void SetPlatformId(int platformId) { platformId_ = platformId; }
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
    bool TerminateProcess(ProcessHandle process, std::uint32_t exitCode) override;
    std::uint32_t WaitForSingleObject(ProcessHandle process, std::uint32_t timeoutMs) override;
    bool GetFileDisplayName(std::string_view path, std::string& displayName) override;
    std::int32_t LaunchProgram(std::string_view commandLine, int showWindow) override;
    std::string FormatMessage(std::uint32_t code) override;
    NumberFormat UserNumberFormat() override;
    void TraceDiagnostic(std::string_view line) override;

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
    std::vector<std::int32_t> ListedIds() const;
    template <class T>
    bool FillList(std::string_view call, const std::vector<T>& list, std::span<T> buffer,
                  std::uint32_t& bytesNeeded);

    int platformId_ = kPlatformNT;
    NumberFormat numberFormat_;
    std::vector<std::shared_ptr<SimProcess>> processes_;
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

// Error codes the simulation gives besides 5 and 87.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorPartialCopy = 299;

} // namespace vellmark::sim

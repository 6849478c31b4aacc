// SPDX-License-Identifier: MIT
#include "tests/sim/SimulatedSystem.h"

#include "platform/LastError.h"
#include "tests/sim/FoldedOrder.h"
#include "tests/sim/Hex.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace vellmark::sim {

namespace {

// ERROR_GEN_FAILURE: what Windows gives for the image path of a process
// without an image file.
constexpr std::uint32_t kErrorGenFailure = 31;

// Both kinds of slash count, and a path without one is its own name: "C:\Apps\bravo.exe" gives
// "bravo.exe".
std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// OpenProcess refuses a request that contains all the bits of access, with the error of the first
// matching rule in the order added. An access of 0 is contained in every request, so it refuses
// them all.
SimProcess& SimProcess::Deny(std::uint32_t access, std::uint32_t error) {
    accessRules.push_back({access, error});
    return *this;
}

SimProcess& SimProcess::HostTask(SimTask task) {
    wowHost = true;
    tasks.push_back(std::move(task));
    return *this;
}

SimProcess& SimProcess::AddModule(std::string path, ModuleInfo info) {
    // A zero field means "choose one". The base follows from the modules already there: 0x400000
    // for the first, 0x500000 for the second. It must be distinct and not zero, since it also
    // serves as the module's handle and handle 0 means the first module.
    if (info.BaseOfDll == 0)
        info.BaseOfDll = 0x400000 + 0x100000 * static_cast<std::uintptr_t>(modules.size());
    if (info.SizeOfImage == 0)
        info.SizeOfImage = 0x10000;
    // Comes after the base is settled, as the entry point is derived from it.
    if (info.EntryPoint == 0)
        info.EntryPoint = info.BaseOfDll + 0x1000;
    // Braced initializers are evaluated from left to right, so the file name is taken from the
    // path before the path is moved away.
    modules.push_back({FileNameOf(path), std::move(path), info});
    return *this;
}

SimProcess& SimProcess::AddModules(std::size_t count) {
    // Numbering goes on from the modules already present: after one executable, the first name is
    // module2.dll.
    for (std::size_t i = 0; i < count; ++i)
        AddModule("C:\\lib\\module" + std::to_string(modules.size() + 1) + ".dll");
    return *this;
}

SimulatedSystem::SimulatedSystem() {
    messages_[kErrorFileNotFound] = "The system cannot find the file specified.";
    messages_[kErrorAccessDenied] = "Access is denied.";
    messages_[kErrorInvalidHandle] = "The handle is invalid.";
    messages_[kErrorInvalidParameter] = "The parameter is incorrect.";
    messages_[kErrorInsufficientBuffer] = "The data area passed to a system call is too small.";
    messages_[kErrorPartialCopy] =
        "Only part of a ReadProcessMemory or WriteProcessMemory request was completed.";
}

// --- scripting ---

SimProcess& SimulatedSystem::AddProcess(std::int32_t pid) {
    // Lookups stop at the first process with a given ID, so IDs must be unique. An ended process
    // still occupies its ID; RemoveProcess must come first if a test wants to give that ID to a
    // newcomer.
    for (const auto& process : processes_) {
        if (process->pid == pid)
            throw std::invalid_argument("simulated process " + std::to_string(pid) +
                                        " exists already");
    }
    auto process = std::make_shared<SimProcess>();
    process->pid = pid;
    // Each process gets a later creation time than the one before, which tells a newcomer from the
    // former owner of the same ID.
    process->creationTime = nextCreationTime_++;
    // The list holds pointers, so the reference returned here stays valid when later processes
    // make the list grow.
    processes_.push_back(process);
    return *process;
}

// The rule with access 0 makes every attempt to open this process fail with "invalid parameter",
// whatever rights are asked for.
SimProcess& SimulatedSystem::AddIdleProcess() {
    return AddProcess(0).Deny(0, kErrorInvalidParameter);
}

SimProcess& SimulatedSystem::Process(std::int32_t pid) {
    for (const auto& process : processes_) {
        if (process->pid == pid)
            return *process;
    }
    throw std::out_of_range("no simulated process " + std::to_string(pid));
}

// Takes the process off the list without marking it as ended. Handles share ownership of it, so
// those already open go on working on the old process even after its ID is given to another.
void SimulatedSystem::RemoveProcess(std::int32_t pid) {
    std::erase_if(processes_, [pid](const auto& process) { return process->pid == pid; });
}

// Replaces what EnumProcesses reports, even with IDs that have no process behind them.
// QuerySystemProcessList does not use this list.
void SimulatedSystem::SetProcessList(std::vector<std::int32_t> ids) {
    processList_ = std::move(ids);
}

void SimulatedSystem::SetDisplayName(std::string path, std::string rawDisplayName) {
    displayNames_[std::move(path)] = std::move(rawDisplayName);
}

void SimulatedSystem::SetMessage(std::uint32_t code, std::string text) {
    messages_[code] = std::move(text);
}

void SimulatedSystem::SetLaunch(std::string commandLine, std::int32_t pid) {
    launches_[std::move(commandLine)] = pid;
}

void SimulatedSystem::SetLaunchFailure(std::string commandLine, std::uint32_t error) {
    launchFailures_[std::move(commandLine)] = error;
}

// A positive count is used up call by call, a negative one never runs out, and 0 switches the
// failure off. A new setting for the same call replaces the old one. The bytesNeeded value matters
// only to the calls that fill a list.
void SimulatedSystem::FailNext(std::string call, std::uint32_t error, int times,
                               std::uint32_t bytesNeeded) {
    failures_[std::move(call)] = {error, times, bytesNeeded};
}

// --- observation ---

std::vector<std::string> SimulatedSystem::Calls(std::string_view name) const {
    std::vector<std::string> selected;
    for (const auto& call : calls_) {
        // Compares the whole name up to the bracket, so asking for "EnumProcesses" does not also
        // select "EnumProcessModules(...)".
        if (call.substr(0, call.find('(')) == name)
            selected.push_back(call);
    }
    return selected;
}

std::vector<std::string> SimulatedSystem::CallNames() const {
    std::vector<std::string> names;
    for (const auto& call : calls_)
        names.push_back(call.substr(0, call.find('(')));
    return names;
}

std::size_t SimulatedSystem::OpenHandleCount() const {
    return handles_.size();
}

// --- helpers ---

void SimulatedSystem::Log(std::string_view name, const std::string& arguments) {
    calls_.push_back(std::string(name) + "(" + arguments + ")");
}

// Uses up one scripted failure, if there is one, and sets the last error as a side effect, so
// callers need only return their failure value. With times at 2, two calls fail and the third goes
// through.
std::optional<SimulatedSystem::Failure> SimulatedSystem::TakeFailure(std::string_view call) {
    const auto found = failures_.find(call);
    if (found == failures_.end() || found->second.times == 0)
        return std::nullopt;
    Failure failure = found->second;
    if (found->second.times > 0)
        --found->second.times;
    SetLastError(failure.error);
    return failure;
}

// The gate for calls that take a process handle: the handle must be open and must carry all the
// rights in access, not just some. Each refusal sets the last error. The pointer is borrowed from
// the handle's entry, so it must not be kept beyond the process's last owner.
SimProcess* SimulatedSystem::Granted(ProcessHandle handle, std::uint32_t access) {
    const auto found = handles_.find(handle.value);
    if (found == handles_.end()) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    if ((found->second.access & access) != access) {
        SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    return found->second.process.get();
}

// Handle 0 stands for the first module, which is taken as the executable. The last error is left
// to the caller.
const SimModule* SimulatedSystem::FindModule(const SimProcess& process, ModuleHandle module) const {
    if (module == 0)
        return process.modules.empty() ? nullptr : &process.modules.front();
    for (const auto& candidate : process.modules) {
        if (candidate.info.BaseOfDll == module)
            return &candidate;
    }
    return nullptr;
}

std::vector<std::int32_t> SimulatedSystem::ListedIds() const {
    // A scripted list wins even if it is empty; only without one are the running processes listed.
    if (processList_)
        return *processList_;
    std::vector<std::int32_t> ids;
    for (const auto& process : processes_) {
        if (!process->ended)
            ids.push_back(process->pid);
    }
    return ids;
}

// Copies what fits and reports the size of the whole list, so that a caller can retry with enough
// room. Three 4-byte IDs into room for two: two are copied, bytesNeeded is 12 and the call fails
// with "insufficient buffer".
template <class T>
bool SimulatedSystem::FillList(std::string_view call, const std::vector<T>& list,
                               std::span<T> buffer, std::uint32_t& bytesNeeded) {
    const std::size_t fitting = std::min(list.size(), buffer.size());
    std::copy_n(list.begin(), fitting, buffer.begin());
    bytesNeeded = static_cast<std::uint32_t>(list.size() * sizeof(T));
    if (fitting == list.size())
        return true;
    // For a call with this switch on, a short buffer counts as success, and only bytesNeeded shows
    // that entries are left out.
    const auto quirk = succeedWhenShort_.find(call);
    if (quirk != succeedWhenShort_.end() && quirk->second)
        return true;
    SetLastError(kErrorInsufficientBuffer);
    return false;
}

// --- System ---

int SimulatedSystem::PlatformId() {
    Log("PlatformId", "");
    if (TakeFailure("PlatformId"))
        return 0;
    return platformId_;
}

ProcessHandle SimulatedSystem::OpenProcess(std::uint32_t access, bool inherit, std::int32_t pid) {
    Log("OpenProcess",
        Hex(access) + ", " + (inherit ? "true" : "false") + ", " + std::to_string(pid));
    if (TakeFailure("OpenProcess"))
        return {};
    const std::shared_ptr<SimProcess> process = Reachable(pid);
    if (!process) {
        SetLastError(kErrorInvalidParameter);
        return {};
    }
    for (const AccessRule& rule : process->accessRules) {
        // All bits of the rule must be in the request: a rule on kProcessTerminate refuses
        // terminate and query together, but lets query alone pass.
        if ((access & rule.access) == rule.access) {
            SetLastError(rule.error);
            return {};
        }
    }
    const ProcessHandle handle{nextHandle_};
    // Handle values are not reused, so a closed handle stays invalid instead of silently reaching
    // another process.
    nextHandle_ += 4;
    // As on Windows, the full query right includes the limited one. Added after the rules are
    // checked, so they judge only what the caller asked for.
    if ((access & kProcessQueryInformation) != 0)
        access |= kProcessQueryLimitedInformation;
    handles_[handle.value] = {process, access};
    return handle;
}

void SimulatedSystem::CloseHandle(ProcessHandle handle) {
    Log("CloseHandle", Hex(handle.value));
    if (TakeFailure("CloseHandle"))
        return;
    // Closing a handle that is not open is counted, so a double close can be noticed. A scripted
    // failure returns before this and leaves the handle open.
    if (handles_.erase(handle.value) == 0) {
        ++strayCloseCount_;
        SetLastError(kErrorInvalidHandle);
    }
}

bool SimulatedSystem::EnumProcesses(std::span<std::int32_t> ids, std::uint32_t& bytesNeeded) {
    Log("EnumProcesses", std::to_string(ids.size_bytes()));
    if (const auto failure = TakeFailure("EnumProcesses")) {
        // The scripted size goes out with the failure, so a test can choose what the caller sees
        // when it decides whether to retry.
        bytesNeeded = failure->bytesNeeded;
        return false;
    }
    return FillList("EnumProcesses", ListedIds(), ids, bytesNeeded);
}

bool SimulatedSystem::EnumProcessModules(ProcessHandle process, std::span<ModuleHandle> modules,
                                         std::uint32_t& bytesNeeded) {
    Log("EnumProcessModules", Hex(process.value) + ", " + std::to_string(modules.size_bytes()));
    if (const auto failure = TakeFailure("EnumProcessModules")) {
        bytesNeeded = failure->bytesNeeded;
        return false;
    }
    const SimProcess* simProcess = Granted(process, kProcessQueryInformation | kProcessVmRead);
    if (simProcess == nullptr)
        return false;
    // The handle is still valid after the process has ended, but there are no modules left to
    // read.
    if (simProcess->ended) {
        SetLastError(kErrorPartialCopy);
        return false;
    }
    std::vector<ModuleHandle> list;
    for (const auto& module : simProcess->modules)
        list.push_back(module.info.BaseOfDll);
    return FillList("EnumProcessModules", list, modules, bytesNeeded);
}

// Shared by the two name calls. It logs and looks for failures under the caller's name, so each
// can be scripted by itself. Null means failure, with the last error already set.
const SimModule* SimulatedSystem::NamedModule(std::string_view call, ProcessHandle process,
                                              ModuleHandle module) {
    Log(call, Hex(process.value) + ", " + Hex(module));
    if (TakeFailure(call))
        return nullptr;
    const SimProcess* simProcess = Granted(process, kProcessQueryInformation | kProcessVmRead);
    if (simProcess == nullptr)
        return nullptr;
    const SimModule* simModule = FindModule(*simProcess, module);
    if (simModule == nullptr)
        SetLastError(kErrorInvalidHandle);
    return simModule;
}

std::string SimulatedSystem::GetModuleBaseName(ProcessHandle process, ModuleHandle module) {
    const SimModule* simModule = NamedModule("GetModuleBaseName", process, module);
    return simModule != nullptr ? simModule->baseName : "";
}

std::string SimulatedSystem::GetModuleFileNameEx(ProcessHandle process, ModuleHandle module) {
    const SimModule* simModule = NamedModule("GetModuleFileNameEx", process, module);
    return simModule != nullptr ? simModule->path : "";
}

bool SimulatedSystem::GetModuleInformation(ProcessHandle process, ModuleHandle module,
                                           ModuleInfo& info) {
    Log("GetModuleInformation", Hex(process.value) + ", " + Hex(module));
    if (TakeFailure("GetModuleInformation"))
        return false;
    const SimProcess* simProcess = Granted(process, kProcessQueryInformation | kProcessVmRead);
    if (simProcess == nullptr)
        return false;
    // Unlike the name calls, this one does not take 0 for the executable; it needs a real module
    // handle.
    const SimModule* simModule = module == 0 ? nullptr : FindModule(*simProcess, module);
    if (simModule == nullptr) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    info = simModule->info;
    return true;
}

bool SimulatedSystem::GetProcessMemoryInfo(ProcessHandle process, MemoryCounters& counters) {
    Log("GetProcessMemoryInfo", Hex(process.value));
    if (TakeFailure("GetProcessMemoryInfo"))
        return false;
    const SimProcess* simProcess = Granted(process, kProcessQueryLimitedInformation);
    if (simProcess == nullptr)
        return false;
    counters = simProcess->counters;
    // Set after the copy, which would otherwise overwrite it with the scripted value.
    counters.cb = sizeof(MemoryCounters);
    return true;
}

bool SimulatedSystem::QueryFullProcessImageName(ProcessHandle process, std::string& path) {
    Log("QueryFullProcessImageName", Hex(process.value));
    if (TakeFailure("QueryFullProcessImageName"))
        return false;
    const SimProcess* simProcess = Granted(process, kProcessQueryLimitedInformation);
    if (simProcess == nullptr)
        return false;
    // The image path is that of the first module, so a process without modules has none to give.
    if (simProcess->modules.empty()) {
        SetLastError(kErrorGenFailure);
        return false;
    }
    path = simProcess->modules.front().path;
    return true;
}

bool SimulatedSystem::QuerySystemProcessList(std::vector<ListedProcess>& processes) {
    Log("QuerySystemProcessList", "");
    // Cleared before the failure check, so a failed call leaves no entries from an earlier one.
    processes.clear();
    if (TakeFailure("QuerySystemProcessList"))
        return false;
    for (const auto& process : processes_) {
        if (process->ended)
            continue;
        ListedProcess listed;
        listed.pid = process->pid;
        // A name scripted for the list comes first, then the first module's, then an empty one. No
        // handle is involved, so a process that refuses to be opened is still listed by name.
        listed.imageName = !process->listedName.empty() ? process->listedName
                           : process->modules.empty()   ? ""
                                                        : process->modules.front().baseName;
        listed.creationTime = process->creationTime;
        listed.counters = process->counters;
        listed.counters.cb = sizeof(MemoryCounters);
        processes.push_back(std::move(listed));
    }
    return true;
}

bool SimulatedSystem::TerminateProcess(ProcessHandle process, std::uint32_t exitCode) {
    Log("TerminateProcess", Hex(process.value) + ", " + std::to_string(exitCode));
    if (TakeFailure("TerminateProcess"))
        return false;
    SimProcess* simProcess = Granted(process, kProcessTerminate);
    if (simProcess == nullptr)
        return false;
    // A second termination is refused, as on Windows, and the first exit code stays.
    if (simProcess->ended) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    EndProcessObject(*simProcess, exitCode);
    return true;
}

std::uint32_t SimulatedSystem::WaitForSingleObject(ProcessHandle process, std::uint32_t timeoutMs) {
    Log("WaitForSingleObject", Hex(process.value) + ", " + std::to_string(timeoutMs));
    if (TakeFailure("WaitForSingleObject"))
        return kWaitFailed;
    // The handle holds the process, whatever the events below do.
    const SimProcess* simProcess = Granted(process, kSynchronize);
    if (simProcess == nullptr)
        return kWaitFailed;
    // Asked again before each event, so a wait stops right after the event that ends the process.
    const auto ended = [simProcess] { return simProcess->ended; };
    if (timeoutMs == kInfinite) {
        // With no deadline, events run until the process ends. If the queue runs dry first,
        // nothing could ever end it, so the test gets an exception instead of hanging.
        RunEventsUntil(std::numeric_limits<std::uint64_t>::max(), true, ended);
        if (!ended())
            throw std::logic_error("an infinite wait on a simulated process that never ends");
        return kWaitObject0;
    }
    const std::uint64_t deadline = now_ + timeoutMs;
    // Events at the deadline itself are left out, so the time-out wins a tie. Waiting 500 from
    // 1000, an exit at 1499 is seen with the clock at 1499, while one at 1500 gives a time-out.
    RunEventsUntil(deadline, false, ended);
    if (ended())
        return kWaitObject0;
    // The time-out passed first; what falls due at the deadline happens now.
    RunEventsUntil(deadline, true, [] { return false; });
    now_ = deadline;
    return kWaitTimeout;
}

bool SimulatedSystem::GetFileDisplayName(std::string_view path, std::string& displayName) {
    Log("GetFileDisplayName", std::string(path));
    if (TakeFailure("GetFileDisplayName"))
        return false;
    const auto found = displayNames_.find(path);
    if (found == displayNames_.end()) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    displayName = found->second;
    return true;
}

std::int32_t SimulatedSystem::LaunchProgram(std::string_view commandLine, int showWindow) {
    Log("LaunchProgram", std::string(commandLine) + ", " + std::to_string(showWindow));
    // The error for a command line nobody scripted. A failure set by FailNext goes first, then a
    // successful launch, then a launch failure for that command line.
    std::uint32_t error = kErrorFileNotFound;
    if (const auto failure = TakeFailure("LaunchProgram")) {
        error = failure->error;
    } else if (const auto launch = launches_.find(commandLine); launch != launches_.end()) {
        return launch->second;
    } else if (const auto refused = launchFailures_.find(commandLine);
               refused != launchFailures_.end()) {
        error = refused->second;
    }
    throw std::system_error(static_cast<int>(error), std::system_category(),
                            "cannot start \"" + std::string(commandLine) + "\"");
}

// Neither logged nor open to scripted failures, so sorting does not fill the call log.
int SimulatedSystem::CompareStringEx(std::string_view a, std::string_view b) {
    return CompareFolded(a, b);
}

std::string SimulatedSystem::FormatMessage(std::uint32_t code) {
    Log("FormatMessage", std::to_string(code));
    if (TakeFailure("FormatMessage"))
        return "";
    // A code without a text gives an empty string, the same as a failed call.
    const auto found = messages_.find(code);
    return found == messages_.end() ? "" : found->second;
}

bool SimulatedSystem::GetProcessCreationTime(ProcessHandle process, std::uint64_t& creationTime) {
    Log("GetProcessCreationTime", Hex(process.value));
    if (TakeFailure("GetProcessCreationTime"))
        return false;
    const SimProcess* simProcess = Granted(process, kProcessQueryLimitedInformation);
    if (simProcess == nullptr)
        return false;
    creationTime = simProcess->creationTime;
    return true;
}

std::string SimulatedSystem::GetSystemDirectory() {
    Log("GetSystemDirectory", "");
    if (TakeFailure("GetSystemDirectory"))
        return "";
    return systemDirectory_;
}

NumberFormat SimulatedSystem::UserNumberFormat() {
    Log("UserNumberFormat", "");
    // On failure the caller gets a default NumberFormat, not the scripted one.
    if (TakeFailure("UserNumberFormat"))
        return {};
    return numberFormat_;
}

void SimulatedSystem::TraceDiagnostic(std::string_view line) {
    // Logged before the failure check, so a refused line appears among the calls but not in the
    // trace.
    Log("TraceDiagnostic", std::string(line));
    if (TakeFailure("TraceDiagnostic"))
        throw std::runtime_error("the diagnostic trace is not available");
    trace_.emplace_back(line);
}

} // namespace vellmark::sim

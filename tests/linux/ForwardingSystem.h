// SPDX-License-Identifier: MIT
// A system that hands every call to another one; a test overrides the one
// call it needs to step into, such as ending a child right after the
// process enumeration listed it.
#pragma once

#include "platform/System.h"

namespace vellmark::testing {

// Passes each call with its arguments unchanged to one inner system held by reference, and gives
// back that system's result, so it keeps no state of its own. Results written through references,
// spans or pointers land directly in the caller's storage, and an exception from the inner system
// passes straight through. A derived class replaces single methods, and reaches the inner system
// from them through the base version, such as ForwardingSystem::EnumProcesses. Only calls made
// through this object meet such an override: when the inner system calls one of its own methods,
// it runs its own version.
class ForwardingSystem : public System {
public:
    // Keeps a reference and takes no ownership, so the inner system must outlive this object.
    explicit ForwardingSystem(System& inner) : inner_(inner) {}

    int PlatformId() override { return inner_.PlatformId(); }
    // The handle comes from the inner system as it is, with no wrapping or table here, so it means
    // the same whether later calls go through this object or straight to the inner system.
    ProcessHandle OpenProcess(std::uint32_t access, bool inherit, std::int32_t pid) override {
        return inner_.OpenProcess(access, inherit, pid);
    }
    void CloseHandle(ProcessHandle handle) override { inner_.CloseHandle(handle); }
    // The inner system fills the caller's ids and sets bytesNeeded itself. An override that acts
    // after the listing calls this version first, then does its step before returning; the caller
    // then holds a list taken before that step.
    bool EnumProcesses(std::span<std::int32_t> ids, std::uint32_t& bytesNeeded) override {
        return inner_.EnumProcesses(ids, bytesNeeded);
    }
    bool EnumProcessModules(ProcessHandle process, std::span<ModuleHandle> modules,
                            std::uint32_t& bytesNeeded) override {
        return inner_.EnumProcessModules(process, modules, bytesNeeded);
    }
    std::string GetModuleBaseName(ProcessHandle process, ModuleHandle module) override {
        return inner_.GetModuleBaseName(process, module);
    }
    std::string GetModuleFileNameEx(ProcessHandle process, ModuleHandle module) override {
        return inner_.GetModuleFileNameEx(process, module);
    }
    bool GetModuleInformation(ProcessHandle process, ModuleHandle module,
                              ModuleInfo& info) override {
        return inner_.GetModuleInformation(process, module, info);
    }
    bool GetProcessMemoryInfo(ProcessHandle process, MemoryCounters& counters) override {
        return inner_.GetProcessMemoryInfo(process, counters);
    }
    bool QueryFullProcessImageName(ProcessHandle process, std::string& path) override {
        return inner_.QueryFullProcessImageName(process, path);
    }
    // Separate from EnumProcesses: an override of one leaves the other forwarding, so a test that
    // alters what is listed must override whichever of the two its code under test calls.
    bool QuerySystemProcessList(std::vector<ListedProcess>& processes) override {
        return inner_.QuerySystemProcessList(processes);
    }
    bool TerminateProcess(ProcessHandle process, std::uint32_t exitCode) override {
        return inner_.TerminateProcess(process, exitCode);
    }
    // Blocks for as long as the inner system does, since the timeout is handed on and not counted
    // here.
    std::uint32_t WaitForSingleObject(ProcessHandle process, std::uint32_t timeoutMs) override {
        return inner_.WaitForSingleObject(process, timeoutMs);
    }
    bool GetProcessCreationTime(ProcessHandle process, std::uint64_t& creationTime) override {
        return inner_.GetProcessCreationTime(process, creationTime);
    }
    std::string GetSystemDirectory() override { return inner_.GetSystemDirectory(); }
    bool GetFileDisplayName(std::string_view path, std::string& displayName) override {
        return inner_.GetFileDisplayName(path, displayName);
    }
    std::int32_t LaunchProgram(std::string_view commandLine, int showWindow) override {
        return inner_.LaunchProgram(commandLine, showWindow);
    }
    int CompareStringEx(std::string_view a, std::string_view b) override {
        return inner_.CompareStringEx(a, b);
    }
    std::string FormatMessage(std::uint32_t code) override { return inner_.FormatMessage(code); }
    NumberFormat UserNumberFormat() override { return inner_.UserNumberFormat(); }
    void TraceDiagnostic(std::string_view line) override { inner_.TraceDiagnostic(line); }
    bool SetPriorityClass(ProcessHandle process, std::uint32_t priorityClass) override {
        return inner_.SetPriorityClass(process, priorityClass);
    }
    std::uint32_t GetPriorityClass(ProcessHandle process) override {
        return inner_.GetPriorityClass(process);
    }
    // The inner system calls the caller's callback directly, within this call. To filter or change
    // what is reported, an override has to pass on a callback of its own that wraps this one.
    void EnumWindows(const std::function<bool(WindowHandle)>& callback) override {
        inner_.EnumWindows(callback);
    }
    // The pointer is handed on without being read, so a null one reaches the inner system as null.
    std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) override {
        return inner_.GetWindowThreadProcessId(window, processID);
    }
    std::intptr_t GetWindowLong(WindowHandle window, int index) override {
        return inner_.GetWindowLong(window, index);
    }
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override {
        return inner_.PostMessage(window, message, wParam, lParam);
    }
    bool IsWindowVisible(WindowHandle window) override { return inner_.IsWindowVisible(window); }
    std::string GetClassName(WindowHandle window) override { return inner_.GetClassName(window); }
    void CloseWindowlessProcess(std::int32_t processID) override {
        inner_.CloseWindowlessProcess(processID);
    }
    void IncludeDisplaysOf(std::int32_t processID) override { inner_.IncludeDisplaysOf(processID); }
    bool IsDisplayClient(std::int32_t processID) override {
        return inner_.IsDisplayClient(processID);
    }
    void Sleep(std::uint32_t milliseconds) override { inner_.Sleep(milliseconds); }
    void VDMEnumProcessWOW(const std::function<bool(std::int32_t processID,
                                                    std::uint32_t attributes)>& callback) override {
        inner_.VDMEnumProcessWOW(callback);
    }
    // The views given to the callback come straight from the inner system; nothing here copies
    // their text or prolongs its life.
    void
    VDMEnumTaskWOWEx(std::int32_t processID,
                     const std::function<bool(std::uint32_t threadID, std::uint16_t hModule16,
                                              std::uint16_t hTask16, std::string_view moduleName,
                                              std::string_view fileName)>& callback) override {
        inner_.VDMEnumTaskWOWEx(processID, callback);
    }
    bool VDMTerminateTaskWOW(std::int32_t processID, std::uint16_t hTask16) override {
        return inner_.VDMTerminateTaskWOW(processID, hTask16);
    }

private:
    // Private, so derived classes get at the inner system only through the forwarding methods, or
    // through a reference they keep themselves.
    System& inner_;
};

} // namespace vellmark::testing

// SPDX-License-Identifier: MIT
// VDMDBG.DLL, the system's services for the 16-bit tasks of virtual DOS
// machines, loaded at run time. Without the library, or without one of its
// functions, no process hosts 16-bit tasks and no task can be ended.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace vellmark::win32_backend {

class VdmLibrary {
public:
    using HostCallback = std::function<bool(std::int32_t processID, std::uint32_t attributes)>;
    using TaskCallback =
        std::function<bool(std::uint32_t threadID, std::uint16_t hModule16, std::uint16_t hTask16,
                           std::string_view moduleName, std::string_view fileName)>;

    // Loads the library from the system folder.
    VdmLibrary();
    ~VdmLibrary();
    VdmLibrary(const VdmLibrary&) = delete;
    VdmLibrary& operator=(const VdmLibrary&) = delete;

    // The callbacks give true to stop.
    void EnumProcessWOW(const HostCallback& callback) const;
    void EnumTaskWOWEx(std::int32_t processID, const TaskCallback& callback) const;
    // false with the last error set when the task was not ended.
    bool TerminateTaskWOW(std::int32_t processID, std::uint16_t hTask16) const;

private:
    void* module_ = nullptr;
    void* enumProcessWow_ = nullptr;
    void* enumTaskWowEx_ = nullptr;
    void* terminateTaskWow_ = nullptr;
};

} // namespace vellmark::win32_backend

// SPDX-License-Identifier: MIT
// The module services of the Linux backend: the loaded images of a held
// process, their names and extents, and the executable's entry point. An
// enumeration and the names need only the modules' outline; their bases
// and ends are read from the maps when first asked for. The list and the executable's path are kept
// on the held process, so that an ended process still names what it ran.
#pragma once

#include "platform/System.h"
#include "platform/linux/HeldProcesses.h"
#include "platform/linux/KnownProcesses.h"
#include "platform/linux/ProcFiles.h"

#include <span>
#include <string>

namespace vellmark::linux_backend {

class ModuleQueries {
public:
    ModuleQueries(HeldProcesses& held, KnownProcesses& known) : held_(held), known_(known) {}

    // Each answers the seam call of its name (System.h); the caller holds
    // the backend's lock.
    bool EnumProcessModules(ProcessHandle handle, std::span<ModuleHandle> modules,
                            std::uint32_t& bytesNeeded);
    std::string ModuleName(ProcessHandle handle, ModuleHandle module, bool fullPath);
    bool GetModuleInformation(ProcessHandle handle, ModuleHandle module, ModuleInfo& info);
    // The name of a process of the latest look as GetModuleBaseName names
    // its executable: the file's name where its path shows, else the name
    // that the kernel keeps.
    std::string ListedImageName(KnownProcess& process);
    // Gives back a read buffer that grew past the common size.
    void ReleaseBuffers() { fileReader_.Release(); }

private:
    const std::string* ExePath(HeldProcess& process);
    using Detail = KnownProcesses::ModuleDetail;
    bool LoadModules(HeldProcess& process, Detail detail);
    const Module* FindModule(HeldProcess& process, ModuleHandle module, Detail detail, bool& isExe);

    HeldProcesses& held_;
    KnownProcesses& known_;
    ProcFileReader fileReader_;
};

} // namespace vellmark::linux_backend

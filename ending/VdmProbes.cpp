// SPDX-License-Identifier: MIT
// Recognising virtual DOS machines: hosts of 16-bit Windows tasks through
// the VDM enumeration, machines that run DOS programs only by their first
// module, which must be the system's own machine program: any program can
// be given its file name, and one that is taken for a DOS machine is never
// offered for forced termination.
#include "ending/MTermProc.h"
#include "platform/OpenedProcess.h"
#include "platform/System.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace vellmark::MTermProc {

namespace {

// Set by EnumWowProc when the process asked about is a 16-bit Windows host;
// cleared by IsWowVdm before each enumeration.
bool wowHostFound = false;

// Entries of the module list before the first enumeration; only the first
// one is looked at.
constexpr std::size_t kProbeModuleEntries = 256;

constexpr std::string_view kVdmImageName = "\\ntvdm.exe";

bool SameLetters(char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
}

// The path of the system's own machine program; "" on a system that has
// no folder of its own programs.
std::string SystemVdmPath(System& system) {
    const std::string folder = system.GetSystemDirectory();
    return folder.empty() ? std::string() : folder + std::string(kVdmImageName);
}

bool IsSystemVdmPath(std::string_view path, std::string_view vdmPath) {
    return std::equal(path.begin(), path.end(), vdmPath.begin(), vdmPath.end(), SameLetters);
}

} // namespace

bool IsWowVdm(std::int32_t processID) {
    wowHostFound = false;
    CurrentSystem().VDMEnumProcessWOW([processID](std::int32_t host, std::uint32_t attributes) {
        return EnumWowProc(host, attributes, processID) != 0;
    });
    return wowHostFound;
}

std::int32_t EnumWowProc(std::int32_t processID, std::uint32_t /*attributes*/,
                         std::intptr_t userData) {
    if (processID == userData)
        wowHostFound = true;
    return wowHostFound ? -1 : 0;
}

bool IsDosVdm(std::int32_t processID) {
    System& system = CurrentSystem();
    const std::string vdmPath = SystemVdmPath(system);
    if (vdmPath.empty())
        return false;
    bool isVdmImage = false;
    {
        const OpenedProcess process(
            system,
            system.OpenProcess(kProcessQueryInformation | kProcessVmRead, false, processID));
        if (!process)
            return false;

        std::vector<ModuleHandle> modules(kProbeModuleEntries, 0);
        std::uint32_t needed = 0;
        if (!system.EnumProcessModules(process.get(), modules, needed) &&
            needed > std::span(modules).size_bytes()) {
            // Grown once; whatever this call gives, the first entry is used.
            modules.assign(needed / sizeof(ModuleHandle), 0);
            system.EnumProcessModules(process.get(), modules, needed);
        }
        isVdmImage =
            IsSystemVdmPath(system.GetModuleFileNameEx(process.get(), modules.front()), vdmPath);
    }
    return isVdmImage && !IsWowVdm(processID);
}

} // namespace vellmark::MTermProc

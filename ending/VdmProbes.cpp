// Recognising virtual DOS machines: hosts of 16-bit Windows tasks through
// the VDM enumeration, machines that run DOS programs only by the name of
// their first module.
#include "ending/MTermProc.h"
#include "ending/OpenedProcess.h"
#include "platform/System.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vellmark::MTermProc {

namespace {

// Set by EnumWowProc when the process asked about is a 16-bit Windows host;
// cleared by IsWowVdm before each enumeration.
bool wowHostFound = false;

// Entries of the module list before the first enumeration; only the first
// one is looked at.
constexpr std::size_t kProbeModuleEntries = 256;

constexpr std::string_view kVdmImageName = "NTVDM.EXE";

bool IsVdmImageName(std::string_view name) {
    return std::equal(
        name.begin(), name.end(), kVdmImageName.begin(), kVdmImageName.end(),
        [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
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
        isVdmImage = IsVdmImageName(system.GetModuleBaseName(process.get(), modules.front()));
    }
    return isVdmImage && !IsWowVdm(processID);
}

} // namespace vellmark::MTermProc

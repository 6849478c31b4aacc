// SPDX-License-Identifier: MIT
#include "platform/linux/ModuleQueries.h"

#include "platform/LastError.h"
#include "platform/linux/AccessRights.h"
#include "platform/linux/ErrorCodes.h"
#include "platform/linux/NeededBytes.h"
#include "platform/linux/ProcMaps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vellmark::linux_backend {

namespace {

constexpr std::uint32_t kQueryRights = kProcessQueryInformation | kQueryLimited;
constexpr unsigned long kAuxEntry = 9; // AT_ENTRY

// A path as the user knows it: the kernel marks an unlinked file with
// " (deleted)", unless a file of that very name exists.
std::string DisplayPath(std::string_view path) {
    const std::string_view bare = WithoutDeletedMark(path);
    if (bare.size() == path.size())
        return std::string(path);
    struct stat info {};
    const std::string literal(path);
    return ::lstat(literal.c_str(), &info) == 0 ? literal : std::string(bare);
}

std::uintptr_t EntryPointFromAuxv(int dirFd, ProcFileReader& reader) {
    const auto text = reader.Read(dirFd, "auxv");
    if (!text)
        return 0;
    // Pairs of native words: a type, then its value; type 0 ends the list.
    const std::size_t count = text->size() / (2 * sizeof(unsigned long));
    for (std::size_t i = 0; i < count; ++i) {
        unsigned long pair[2];
        std::memcpy(pair, text->data() + i * sizeof pair, sizeof pair);
        if (pair[0] == kAuxEntry)
            return pair[1];
        if (pair[0] == 0)
            break;
    }
    return 0;
}

} // namespace

const std::string* ModuleQueries::ExePath(HeldProcess& process) {
    if (!process.exeKnown) {
        KnownProcess* known = held_.FactsOf(process, KnownProcesses::Age::kRecent);
        if (known == nullptr)
            return nullptr; // not known, and an ended process tells no more
        process.exe = known_.ExePath(*known);
        process.exeKnown = true;
    }
    return process.exe.get();
}

bool ModuleQueries::LoadModules(HeldProcess& process, Detail detail) {
    KnownProcess* known = held_.FactsOf(process, KnownProcesses::Age::kRecent);
    const int error = known != nullptr ? known_.ReadModules(*known, detail) : ESRCH;
    if (known == nullptr && !process.ended)
        return false;
    if (error != 0 && !Gone(error)) {
        SetLastErrorFromErrno(error);
        return false;
    }
    if (error != 0)
        held_.MarkEnded(process);
    // An ended process keeps the list it was enumerated with.
    if (error == 0 || !process.modulesKnown)
        process.modules = error == 0 ? known->modules : nullptr;
    process.modulesKnown = true;
    // The path the list was ordered by, for naming its modules later.
    if (error == 0 && !process.exeKnown && known->exeKnown) {
        process.exe = known->exe;
        process.exeKnown = true;
    }
    return true;
}

bool ModuleQueries::EnumProcessModules(ProcessHandle handle, std::span<ModuleHandle> modules,
                                       std::uint32_t& bytesNeeded) {
    bytesNeeded = 0;
    const HeldProcesses::Resolved resolved = held_.Resolve(handle);
    if (resolved.handle == nullptr)
        return false;
    HeldProcess& process = *resolved.process;

    bool onlyExecutable = false;
    if ((resolved.handle->granted & kProcessVmRead) == 0) {
        // Where the kernel shows this user no maps (another user's
        // process), the executable is all there is to show, as ps does.
        KnownProcess* known = held_.FactsOf(process, KnownProcesses::Age::kRecent);
        const bool queryOnly = (resolved.handle->granted & kQueryRights) != 0;
        const int probe = known != nullptr ? known_.VmReadProbe(*known) : ESRCH;
        if (known != nullptr && !process.exeKnown) {
            // Read while the look is of this process, for naming it later.
            process.exe = known_.ExePath(*known);
            process.exeKnown = true;
        }
        if (!queryOnly || probe == 0) {
            SetLastError(kErrorAccessDenied);
            return false;
        }
        onlyExecutable = probe == EACCES || probe == EPERM;
        if (!onlyExecutable) {
            process.modules.reset();
            process.modulesKnown = true;
        }
    } else if (!LoadModules(process, Detail::kOutline)) {
        if (GetLastError() != kErrorAccessDenied)
            return false;
        onlyExecutable = true;
    }

    if (onlyExecutable) {
        process.modules.reset();
        process.modulesKnown = false;
        if (!modules.empty())
            modules[0] = 0;
        bytesNeeded = sizeof(ModuleHandle);
        if (modules.empty()) {
            SetLastError(kErrorInsufficientBuffer);
            return false;
        }
        return true;
    }

    const auto& list = process.Modules().modules;
    const std::size_t written = std::min(list.size(), modules.size());
    for (std::size_t i = 0; i < written; ++i)
        modules[i] = list[i].handle;
    bytesNeeded = NeededBytes(list.size(), sizeof(ModuleHandle));
    if (list.size() > modules.size()) {
        SetLastError(kErrorInsufficientBuffer);
        return false;
    }
    return true;
}

const Module* ModuleQueries::FindModule(HeldProcess& process, ModuleHandle module, Detail detail,
                                        bool& isExe) {
    isExe = false;
    const bool lacking =
        !process.modulesKnown || (detail == Detail::kExtents && !process.Modules().extents);
    if (lacking && !LoadModules(process, detail))
        return nullptr;
    const Module* found = nullptr;
    if (module == 0) {
        const std::string* exe = ExePath(process);
        const ModuleList& list = process.Modules();
        if (exe != nullptr && !list.modules.empty() && list.PathOf(list.modules[0]) == *exe)
            found = &list.modules[0];
        isExe = true;
        return found;
    }
    found = process.Modules().Find(module);
    if (found == nullptr && !process.ended && LoadModules(process, detail))
        found = process.Modules().Find(module);
    if (found != nullptr) {
        // Paths come from one pool: the same text is, as a rule, the same
        // string.
        const std::string* exe = ExePath(process);
        isExe = exe != nullptr && (found->path.get() == exe || *found->path == *exe);
    }
    return found;
}

std::string ModuleQueries::ListedImageName(KnownProcess& process) {
    const SharedPath& exe = known_.ExePath(process);
    return exe ? std::string(BaseNameOf(DisplayPath(*exe))) : process.comm;
}

std::string ModuleQueries::ModuleName(ProcessHandle handle, ModuleHandle module, bool fullPath) {
    HeldProcess* const held = held_.Granted(handle, {kQueryRights});
    if (held == nullptr)
        return "";
    HeldProcess& process = *held;

    if (module == 0) {
        const std::string* exe = ExePath(process);
        if (exe != nullptr)
            return fullPath ? DisplayPath(*exe) : std::string(BaseNameOf(DisplayPath(*exe)));
        // No executable to show (another user's process, a kernel thread,
        // a zombie): the name that the kernel keeps, as ps shows it.
        if (!fullPath && !process.comm.empty())
            return process.comm;
        SetLastError(kErrorAccessDenied);
        return "";
    }

    bool isExe = false;
    const Module* found = FindModule(process, module, Detail::kOutline, isExe);
    if (found == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return "";
    }
    const std::string_view shown = process.Modules().PathOf(*found);
    // Only a path with the kernel's mark of an unlinked file needs a look
    // at the file system.
    if (!fullPath && WithoutDeletedMark(shown).size() == shown.size())
        return std::string(BaseNameOf(shown));
    const std::string path = DisplayPath(shown);
    return fullPath ? path : std::string(BaseNameOf(path));
}

bool ModuleQueries::GetModuleInformation(ProcessHandle handle, ModuleHandle module,
                                         ModuleInfo& info) {
    info = {};
    HeldProcess* const held = held_.Granted(handle, {kQueryRights, kProcessVmRead});
    if (held == nullptr)
        return false;
    HeldProcess& process = *held;
    bool isExe = false;
    const Module* found = FindModule(process, module, Detail::kExtents, isExe);
    if (found == nullptr) {
        if (GetLastError() != kErrorAccessDenied)
            SetLastError(kErrorInvalidParameter);
        return false;
    }
    if (!process.Modules().extents) {
        // Enumerated, but gone before its extents were asked for.
        SetLastError(kErrorPartialCopy);
        return false;
    }
    info.BaseOfDll = found->base;
    info.SizeOfImage = found->end - found->base;
    if (isExe && held_.FactsOf(process, KnownProcesses::Age::kRecent) != nullptr)
        info.EntryPoint = EntryPointFromAuxv(known_.Directory(), fileReader_);
    return true;
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
// One running process as the system sees it: an open handle, the handles of
// its loaded modules, its memory counters and the names of its first module.
// A record is aimed at a process by SetProcessID; Refresh reads again.
//
// The widest access the system grants: one of the three masks, which give
// the modules; else the limited query right, which gives the image path
// (the names come from it) and the counters but no modules; else, for a
// process that refuses even that, no handle, and the image name and the
// counters from the system's own process list.
// VDM, End, Terminate and CProcesses::Remove are in ending/CProcessEnding.cpp.
#pragma once

#include "inventory/EndingOutcome.h"
#include "inventory/SystemProcessList.h"
#include "platform/System.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark {

class CProcess {
public:
    CProcess();
    ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    std::string DisplayName() const;
    ProcessHandle hProcess() const { return hProcess_; }
    std::uintptr_t ModuleBaseAddress(std::int32_t Module = 1) const;
    std::int32_t ModuleCount() const { return moduleCount_; }
    std::uintptr_t ModuleEntryPoint(std::int32_t Module = 1) const;
    std::int64_t ModuleImageSize(std::int32_t Module = 1) const;
    std::string ModuleName(std::int32_t Module = 1, bool FullName = false) const;

    std::int64_t PageFaultCount() const { return counters_.PageFaultCount; }
    std::int64_t PageFileUsage() const { return counters_.PageFileUsage; }
    std::int64_t PeakPageFileUsage() const { return counters_.PeakPageFileUsage; }
    std::int64_t PeakWorkingSetSize() const { return counters_.PeakWorkingSetSize; }
    std::int64_t QuotaNonPagedPoolUsage() const { return counters_.QuotaNonPagedPoolUsage; }
    std::int64_t QuotaPagedPoolUsage() const { return counters_.QuotaPagedPoolUsage; }
    std::int64_t QuotaPeakNonPagedPoolUsage() const { return counters_.QuotaPeakNonPagedPoolUsage; }
    std::int64_t QuotaPeakPagedPoolUsage() const { return counters_.QuotaPeakPagedPoolUsage; }
    std::int64_t WorkingSetSize() const { return counters_.WorkingSetSize; }

    // Which kind of virtual DOS machine the process is, if any (0 none, 1
    // host of 16-bit Windows tasks, 2 DOS programs only); worked out at
    // every read. Defined in the ending library.
    std::int32_t VDM() const;

    std::int32_t ProcessID() const { return processID_; }
    void SetProcessID(std::int32_t NewVal);
    // The same, taking what the system's process list tells from the list
    // given, which the caller shares among the records it builds at once.
    void SetProcessID(std::int32_t NewVal, SystemProcessList& processList);

    // When the process started, read as the record opened it (or from the
    // system's process list); with the ID it tells this process from a
    // later one that reused the ID. 0 when the system did not say.
    std::uint64_t CreationTime() const { return creationTime_; }
    // The system error of the record's failed open (87: the process no
    // longer exists, or is the idle process; 5: access denied, the record
    // may then know the process from the system's list); 0 when it holds a
    // handle or was never aimed.
    std::uint32_t OpenError() const { return openError_; }
    // Whether the process had ended before the record could open it.
    bool Vanished() const;

    static std::string FormatBytes(std::int64_t Size);
    static std::string FormatBytesEx(std::int64_t Size, bool Extended = false);

    void Refresh();

    // Ends the process gracefully, the way its VDM kind asks, and tells
    // how that went. taskName names the program in the "End Program"
    // dialog's caption; "" leaves the caption bare.
    EndingOutcome End(std::int32_t DialogDelay = 5000, std::string_view taskName = "");
    // End, true when the process ended.
    bool Terminate(std::int32_t DialogDelay = 5000);

private:
    enum class Reach : std::uint8_t {
        Modules, // a handle with one of the three masks
        Limited, // a handle with the limited query right alone
        Listed,  // no handle; known from the system's process list
        None,
    };

    // The opens after the three masks are refused, for a process that is
    // there: the limited right, else the system's process list.
    void OpenLimited(System& system, SystemProcessList& processList);
    // Takes the process's entry of the list: its name where the record has
    // none, its creation time and counters where the record has no handle.
    // Nothing where the list has no entry for this very process.
    void TakeListed(SystemProcessList& processList, bool counters);
    void RefreshFrom(SystemProcessList& processList);
    // The image's file name, from the image path or the list.
    std::string ImageFileName() const;
    ModuleInfo QueryModuleInformation(std::int32_t Module) const;
    // Keeps what an enumeration wrote that the record can still be asked
    // for: the counted entries, and at least the first.
    void KeepModules(std::span<const ModuleHandle> entries);
    // Entry Module (from 1) of the module list; 0 where nothing is kept.
    ModuleHandle ModuleEntry(std::int32_t Module) const;
    void CloseProcessHandle();

    // The members lie in order of their alignment: a collection holds one
    // record a process, and padding would cost in each.
    bool runningNT_ = false;
    Reach reach_ = Reach::None;
    bool imageIsPath_ = false;
    std::int32_t processID_ = -1;
    std::int32_t moduleCount_ = 0;
    std::uint32_t openError_ = 0;
    // The module list's leading entries as the last enumeration wrote
    // them, keptModules_ of them; the list is moduleListEntries_ long, and
    // its entries behind these are 0.
    std::uint32_t keptModules_ = 0;
    ProcessHandle hProcess_{};
    // The system that issued hProcess_: the handle goes back to it, even
    // if another system has been installed since.
    System* handleOwner_ = nullptr;
    // Where the process grants not even the limited query right: a handle
    // with the right to wait alone, if it grants that, which keeps its ID
    // from naming another process, so that it can still be ended.
    ProcessHandle waitHandle_{};
    std::unique_ptr<ModuleHandle[]> modules_;
    std::size_t moduleListEntries_ = 0;
    std::uint64_t creationTime_ = 0;
    MemoryCounters counters_{};
    // Without the module access: the image path (imageIsPath_) or the
    // list's image name (reach_); empty otherwise.
    std::string image_;
};

// The text with everything from its first NUL on cut off; a text without a
// NUL comes back with its outer spaces removed.
std::string TrimNull(std::string_view text);

} // namespace vellmark

// SPDX-License-Identifier: MIT
#include "inventory/CProcess.h"

#include "platform/ApiError.h"
#include "platform/LastError.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <stdexcept>

namespace vellmark {

namespace {

// Entries of the module list before the first enumeration: enough for an
// ordinary process in one call.
constexpr std::size_t kInitialModuleEntries = 1024;

// The room an enumeration writes into: the module list at its full length,
// the entries the record keeps first and 0 behind them. It lives only for
// the call, so a record keeps just the entries that its process has; a list
// no longer than the initial one needs no allocation.
class EnumerationRoom {
public:
    EnumerationRoom() = default;
    EnumerationRoom(const EnumerationRoom&) = delete;
    EnumerationRoom& operator=(const EnumerationRoom&) = delete;

    // Room for a list of the given length. The record keeps no more
    // entries than an enumeration counts, and one that succeeds writes
    // each entry it counts; after one that fails, the record keeps the
    // first entry alone. So only that one needs a value beforehand: the
    // first kept entry, or else 0.
    void Prepare(std::size_t entries, std::span<const ModuleHandle> kept) {
        if (entries > fixed_.size()) {
            grown_.assign(entries, 0);
            entries_ = grown_;
        } else {
            entries_ = std::span(fixed_).first(entries);
        }
        if (!entries_.empty())
            entries_.front() = kept.empty() ? 0 : kept.front();
    }

    std::span<ModuleHandle> Entries() { return entries_; }

private:
    std::array<ModuleHandle, kInitialModuleEntries> fixed_;
    std::vector<ModuleHandle> grown_;
    std::span<ModuleHandle> entries_;
};

// The accesses tried in turn when a record is aimed at a process: the
// widest first, then query with memory reads, then query alone.
constexpr std::array<std::uint32_t, 3> kOpenAccesses = {
    kProcessAllAccess, kProcessQueryInformation | kProcessVmRead, kProcessQueryInformation};

// The system's error for a handle that names nothing (ERROR_INVALID_HANDLE),
// reported for a module position that holds no module.
constexpr std::uint32_t kErrorNoModuleAtPosition = 6;

constexpr std::string_view kDevicePrefix = "\\?\?\\";

// The number of whole entries that a byte count covers, capped at what the
// list holds and at what a signed 32-bit count can say.
std::int32_t EntriesIn(std::uint32_t bytes, std::size_t entrySize, std::size_t listEntries) {
    const std::size_t entries = std::min<std::size_t>(bytes / entrySize, listEntries);
    return static_cast<std::int32_t>(
        std::min<std::size_t>(entries, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

CProcess::CProcess()
    : runningNT_(CurrentSystem().PlatformId() == kPlatformNT),
      moduleListEntries_(kInitialModuleEntries) {}

CProcess::~CProcess() {
    CloseProcessHandle();
}

void CProcess::CloseProcessHandle() {
    for (ProcessHandle* handle : {&hProcess_, &waitHandle_}) {
        if (*handle)
            handleOwner_->CloseHandle(*handle);
        *handle = {};
    }
    handleOwner_ = nullptr;
}

void CProcess::SetProcessID(std::int32_t NewVal) {
    SystemProcessList processList;
    SetProcessID(NewVal, processList);
}

void CProcess::SetProcessID(std::int32_t NewVal, SystemProcessList& processList) {
    if (NewVal != processID_ && runningNT_) {
        CloseProcessHandle();
        counters_ = MemoryCounters{};
        creationTime_ = 0;
        openError_ = 0;
        reach_ = Reach::None;
        image_.clear();
        imageIsPath_ = false;
        processID_ = NewVal;

        System& system = CurrentSystem();
        for (const std::uint32_t access : kOpenAccesses) {
            hProcess_ = system.OpenProcess(access, false, NewVal);
            if (hProcess_)
                break;
        }
        if (hProcess_) {
            reach_ = Reach::Modules;
        } else {
            openError_ = GetLastError();
            if (openError_ != kErrorAccessDenied && openError_ != kErrorInvalidParameter)
                ReportApiError(openError_, "OpenProcess");
            if (openError_ == kErrorAccessDenied)
                OpenLimited(system, processList);
        }
        if (hProcess_) {
            handleOwner_ = &system;
            // Every access tried holds the limited query right that this
            // needs.
            std::uint64_t started = 0;
            if (system.GetProcessCreationTime(hProcess_, started))
                creationTime_ = started;
            if (reach_ == Reach::Limited && !imageIsPath_)
                TakeListed(processList, false);
        }
    }
    RefreshFrom(processList);
}

void CProcess::OpenLimited(System& system, SystemProcessList& processList) {
    hProcess_ = system.OpenProcess(kProcessQueryLimitedInformation, false, processID_);
    if (hProcess_) {
        reach_ = Reach::Limited;
        openError_ = 0;
        std::string path;
        if (system.QueryFullProcessImageName(hProcess_, path) && !path.empty()) {
            image_ = std::move(path);
            imageIsPath_ = true;
        }
        return;
    }
    if (GetLastError() == kErrorInvalidParameter) {
        openError_ = kErrorInvalidParameter; // it has ended meanwhile
        return;
    }
    if (!processList.Read())
        return; // the system refuses every way
    if (processList.Find(processID_) == nullptr) {
        openError_ = kErrorInvalidParameter; // no longer there to list
        return;
    }
    reach_ = Reach::Listed;
    waitHandle_ = system.OpenProcess(kSynchronize, false, processID_);
    if (waitHandle_)
        handleOwner_ = &system;
}

void CProcess::TakeListed(SystemProcessList& processList, bool counters) {
    const ListedProcess* listed = processList.Find(processID_);
    // A creation time that differs is of a newer process under the ID.
    if (listed == nullptr ||
        (creationTime_ != 0 && listed->creationTime != 0 && listed->creationTime != creationTime_))
        return;
    if (image_.empty()) {
        image_ = listed->imageName;
        imageIsPath_ = false;
    }
    if (!counters)
        return;
    if (creationTime_ == 0)
        creationTime_ = listed->creationTime;
    counters_ = listed->counters;
    counters_.cb = sizeof(MemoryCounters);
}

bool CProcess::Vanished() const {
    // The idle process is never opened and is always there.
    return !hProcess_ && processID_ != 0 && openError_ == kErrorInvalidParameter;
}

void CProcess::Refresh() {
    SystemProcessList processList;
    RefreshFrom(processList);
}

void CProcess::RefreshFrom(SystemProcessList& processList) {
    if (!hProcess_) {
        if (processID_ == 0)
            moduleCount_ = 1;
        else if (reach_ == Reach::Listed)
            TakeListed(processList, true);
        return;
    }

    System& system = *handleOwner_;
    if (reach_ == Reach::Limited) {
        // Without read access there are no modules to enumerate; the
        // counters need only the limited right.
        moduleCount_ = 0;
        MemoryCounters fresh;
        if (system.GetProcessMemoryInfo(hProcess_, fresh))
            counters_ = fresh;
        return;
    }
    std::uint32_t needed = 0;
    EnumerationRoom room;
    room.Prepare(moduleListEntries_, std::span(modules_.get(), keptModules_));
    bool ok = system.EnumProcessModules(hProcess_, room.Entries(), needed);
    if (!ok && needed > room.Entries().size_bytes()) {
        // The list only grows; the old entries go with the resize.
        moduleListEntries_ = needed / sizeof(ModuleHandle);
        room.Prepare(moduleListEntries_, {});
        ok = system.EnumProcessModules(hProcess_, room.Entries(), needed);
    }
    moduleCount_ = ok ? EntriesIn(needed, sizeof(ModuleHandle), moduleListEntries_) : 0;
    KeepModules(room.Entries());
    if (!ok)
        return;

    // A failed counter query leaves the counters as they were.
    MemoryCounters fresh;
    if (system.GetProcessMemoryInfo(hProcess_, fresh))
        counters_ = fresh;
}

void CProcess::KeepModules(std::span<const ModuleHandle> entries) {
    // The entries behind the count read as 0 or are never queried, save
    // for the first, which names the executable even when none is counted.
    const std::size_t kept =
        std::min(std::max<std::size_t>(static_cast<std::size_t>(moduleCount_), 1), entries.size());
    // Room of the very size kept: one record a process holds one.
    if (kept != keptModules_) {
        modules_ = std::make_unique_for_overwrite<ModuleHandle[]>(kept);
        keptModules_ = static_cast<std::uint32_t>(kept);
    }
    std::copy_n(entries.begin(), kept, modules_.get());
}

ModuleHandle CProcess::ModuleEntry(std::int32_t Module) const {
    const auto index = static_cast<std::size_t>(Module) - 1;
    return index < keptModules_ ? modules_[index] : 0;
}

std::string CProcess::ImageFileName() const {
    if (!imageIsPath_)
        return image_;
    const auto separator = image_.find_last_of("\\/");
    return separator == std::string::npos ? image_ : image_.substr(separator + 1);
}

std::string CProcess::ModuleName(std::int32_t Module, bool FullName) const {
    if (!hProcess_) {
        if (processID_ == 0)
            return "System Idle Process";
        return reach_ == Reach::Listed && !FullName ? image_ : "";
    }
    // Every module position names the image, the one module known.
    if (reach_ == Reach::Limited)
        return FullName ? (imageIsPath_ ? image_ : "") : ImageFileName();
    if (Module < 1 || Module > moduleCount_)
        Module = 1;
    const ModuleHandle module = ModuleEntry(Module);
    return FullName ? handleOwner_->GetModuleFileNameEx(hProcess_, module)
                    : handleOwner_->GetModuleBaseName(hProcess_, module);
}

ModuleInfo CProcess::QueryModuleInformation(std::int32_t Module) const {
    if (!hProcess_)
        return {};
    if (Module < 1 || static_cast<std::size_t>(Module) > moduleListEntries_)
        throw std::out_of_range("module " + std::to_string(Module) +
                                " is outside the module list of " +
                                std::to_string(moduleListEntries_) + " entries");
    // Entries behind the count hold no module of the last enumeration: 0,
    // which the system may take for the executable, or the handle of a
    // module listed before, which may now be another position's module.
    // Either would give another module's data, so they are not queried.
    if (Module > moduleCount_) {
        ReportApiError(kErrorNoModuleAtPosition, "GetModuleInformation");
        return {};
    }
    ModuleInfo info;
    if (!handleOwner_->GetModuleInformation(hProcess_, ModuleEntry(Module), info)) {
        ReportApiError(GetLastError(), "GetModuleInformation");
        return {};
    }
    return info;
}

std::uintptr_t CProcess::ModuleBaseAddress(std::int32_t Module) const {
    return QueryModuleInformation(Module).BaseOfDll;
}

std::int64_t CProcess::ModuleImageSize(std::int32_t Module) const {
    const std::uint64_t size = QueryModuleInformation(Module).SizeOfImage;
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(size, std::numeric_limits<std::int64_t>::max()));
}

std::uintptr_t CProcess::ModuleEntryPoint(std::int32_t Module) const {
    return QueryModuleInformation(Module).EntryPoint;
}

std::string CProcess::DisplayName() const {
    if (!hProcess_)
        return "";
    std::string path = ModuleName(1, true);
    // A path in the kernel's device namespace names the same file without
    // its prefix, which the shell does not understand.
    if (path.size() > kDevicePrefix.size() && path.starts_with(kDevicePrefix))
        path.erase(0, kDevicePrefix.size());
    std::string displayName;
    if (handleOwner_->GetFileDisplayName(path, displayName))
        return TrimNull(displayName);
    return path;
}

} // namespace vellmark

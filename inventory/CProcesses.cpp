// SPDX-License-Identifier: MIT
#include "inventory/CProcesses.h"

#include "platform/ApiError.h"
#include "platform/LastError.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <unordered_set>

namespace vellmark {

namespace {

// Entries of the ID list before the first enumeration: enough for an
// ordinary system in one call.
constexpr std::size_t kInitialIdEntries = 1024;

// Launches that give an ID in this range give no record.
constexpr std::int32_t kLowestRecordedLaunchID = 33;

constexpr std::int32_t kDefaultWinStyle = 1;
constexpr std::int32_t kMaxWinStyle = 6;

std::string KeyOf(std::int32_t processID) {
    return std::to_string(processID);
}

[[noreturn]] void ThrowMissingCollection() {
    throw std::runtime_error("the process collection does not exist: no process enumeration "
                             "has succeeded yet");
}

} // namespace

namespace {

// Whether an ID of one refresh already has a record, the IDs kept so far
// given. An enumeration gives its IDs in ascending order as a rule, so an
// ID above the last one kept is new without a look; only once the order
// breaks are the IDs kept put in a set to look up.
class SeenIDs {
public:
    bool Seen(std::span<const std::int32_t> kept, std::int32_t processID) {
        if (outOfOrder_.empty()) {
            if (kept.empty() || processID > kept.back())
                return false;
            outOfOrder_.insert(kept.begin(), kept.end());
        }
        return !outOfOrder_.insert(processID).second;
    }

private:
    std::unordered_set<std::int32_t> outOfOrder_;
};

} // namespace

CProcesses::CProcesses() : runningNT_(CurrentSystem().PlatformId() == kPlatformNT) {
    if (!runningNT_)
        return;
    ids_.assign(kInitialIdEntries, 0);
    Refresh();
}

void CProcesses::Refresh() {
    if (!runningNT_)
        return;

    System& system = CurrentSystem();
    std::uint32_t needed = 0;
    bool ok = system.EnumProcesses(ids_, needed);
    if (!ok && needed > std::span(ids_).size_bytes()) {
        // The list only grows; the old entries go with the resize.
        ids_.assign(needed / sizeof(std::int32_t), 0);
        ok = system.EnumProcesses(ids_, needed);
    }
    if (!ok) {
        count_ = 0;
        ReportApiError(GetLastError(), "EnumProcesses");
        return;
    }
    const std::size_t listed = std::min<std::size_t>(needed / sizeof(std::int32_t), ids_.size());

    // The old records go first, so that those nobody else holds close
    // their handles before any new one is opened.
    collection_.reset();
    collection_.emplace();
    collection_->records.reserve(listed);
    // Count covers only records that exist, even if building one throws.
    count_ = 0;

    // An ID that the enumeration gives twice gets one record; the ID list
    // keeps it once, so positions in the list and the collection agree.
    std::size_t kept = 0;
    SeenIDs seen;
    // Read at most once, for the records of processes that refuse to open.
    SystemProcessList processList;
    for (std::size_t i = 0; i < listed; ++i) {
        // Before the record is built: a record's ID is the one it is given.
        if (seen.Seen(std::span(ids_).first(kept), ids_[i]))
            continue;
        auto record = std::make_shared<CProcess>();
        record->SetProcessID(ids_[i], processList);
        collection_->records.push_back(std::move(record));
        ids_[kept++] = ids_[i];
    }
    count_ = static_cast<std::int32_t>(collection_->records.size());
}

std::int32_t CProcesses::IndexOfID(std::int32_t ID) const {
    const auto& records = RequireCollection().records;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i]->ProcessID() == ID)
            return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

CProcesses::Record CProcesses::Item(std::int32_t Index, std::int32_t ID) const {
    if (ID != 0)
        Index = IndexOfID(ID);
    if (Index < 1 || Index > count_)
        return nullptr;
    return RequireCollection().records[static_cast<std::size_t>(Index) - 1];
}

std::int32_t CProcesses::ProcessID(std::int32_t Index) const {
    if (Index < 1 || Index > count_)
        return 0;
    return ids_[static_cast<std::size_t>(Index) - 1];
}

bool CProcesses::Valid(std::int32_t ProcessID) const {
    const auto listed = ids_.begin() + count_;
    return std::find(ids_.begin(), listed, ProcessID) != listed;
}

std::vector<CProcesses::Record> CProcesses::NewEnum() const {
    return RequireCollection().records;
}

CProcesses::Record CProcesses::Add(std::string_view CmdLine) {
    std::int32_t winStyle = kDefaultWinStyle;
    return Add(CmdLine, winStyle);
}

CProcesses::Record CProcesses::Add(std::string_view CmdLine, std::int32_t& WinStyle) {
    if (WinStyle < 0 || WinStyle > kMaxWinStyle)
        WinStyle = kMaxWinStyle;
    const std::int32_t launchedID = CurrentSystem().LaunchProgram(CmdLine, WinStyle);
    if (launchedID >= 0 && launchedID < kLowestRecordedLaunchID)
        return nullptr;

    auto record = std::make_shared<CProcess>();
    record->SetProcessID(launchedID);
    if (!record->hProcess())
        return nullptr;

    if (!collection_)
        ThrowMissingCollection();
    if (IndexOfID(record->ProcessID()) != 0) {
        const std::string key = KeyOf(record->ProcessID());
        throw std::runtime_error("cannot add the launched process " + key +
                                 ": the collection already holds a record under key \"" + key +
                                 "\"");
    }
    collection_->records.push_back(record);
    return record;
}

const CProcesses::Collection& CProcesses::RequireCollection() const {
    if (!collection_)
        ThrowMissingCollection();
    return *collection_;
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
// The inventory of running processes: the IDs as the system last enumerated
// them and one fresh CProcess per ID, in a collection keyed by the ID's
// decimal text. Positions count from 1.
#pragma once

#include "inventory/CProcess.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark {

class CProcesses {
public:
    using Record = std::shared_ptr<CProcess>;

    CProcesses();

    std::int32_t ProcessID(std::int32_t Index) const;
    bool RunningNT() const { return runningNT_; }
    bool Valid(std::int32_t ProcessID) const;
    // Launches CmdLine; WinStyle is clamped to 0..6 and written back.
    Record Add(std::string_view CmdLine, std::int32_t& WinStyle);
    Record Add(std::string_view CmdLine);
    std::int32_t Count() const { return count_; }
    Record Item(std::int32_t Index = 0, std::int32_t ID = 0) const;
    // Every record of the collection in position order, those that Add
    // appended included: a snapshot, so a refresh while walking is harmless.
    std::vector<Record> NewEnum() const;
    void Refresh();
    // Ends the process at a position, or with an ID (when not 0), then
    // refreshes. Defined in the ending library.
    void Remove(std::int32_t Index = 0, std::int32_t ID = 0);

private:
    // The records in position order. A key is the decimal text of an ID,
    // so two keys are the same text exactly when their IDs are equal: the
    // IDs stand for the keys, and no text of them is kept.
    struct Collection {
        std::vector<Record> records;
    };

    std::int32_t IndexOfID(std::int32_t ID) const;
    const Collection& RequireCollection() const;

    bool runningNT_ = false;
    std::vector<std::int32_t> ids_;
    std::optional<Collection> collection_;
    std::int32_t count_ = 0;
};

} // namespace vellmark

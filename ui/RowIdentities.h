// SPDX-License-Identifier: MIT
// Which process each row of the process list was made for. A row's key
// names a process ID only, and IDs are given out again: with the creation
// time that the record read when it opened its process, the list can tell
// the process a row names from a newer one under the same ID.
#pragma once

#include "inventory/CProcess.h"
#include "ui/TextKeys.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellmark {

class RowIdentities {
public:
    // The row under key was made for the record's process.
    void Remember(std::string_view key, const CProcess& record);
    void Forget(std::string_view key);
    // Whether the record's process is the one that the row under key was
    // made for. A row made for a process whose creation time was unknown
    // matches only a record that does not know it either.
    bool Matches(std::string_view key, const CProcess& record) const;
    std::size_t Count() const { return byID_.size() + others_.size(); }

private:
    // Keys that name a process ID are kept by the ID: the IDs of a pass
    // come in order and find their entries close together.
    std::unordered_map<std::int32_t, std::uint64_t> byID_;
    TextKeyedMap<std::uint64_t> others_;
};

} // namespace vellmark

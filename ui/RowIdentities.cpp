// SPDX-License-Identifier: MIT
#include "ui/RowIdentities.h"

#include "ui/RowKey.h"

namespace vellmark {

// Keeps a creation time for each row key in one of two maps: a key that ProcessIDOfRowKey can read
// goes by its ID, another by its text. The three methods split keys alike, so a time is looked for
// where it was stored.
void RowIdentities::Remember(std::string_view key, const CProcess& record) {
    if (const auto id = ProcessIDOfRowKey(key))
        byID_.insert_or_assign(*id, record.CreationTime());
    else
        others_.insert_or_assign(std::string(key), record.CreationTime());
}

void RowIdentities::Forget(std::string_view key) {
    if (const auto id = ProcessIDOfRowKey(key))
        byID_.erase(*id);
    else if (const auto found = others_.find(key); found != others_.end())
        others_.erase(found);
}

bool RowIdentities::Matches(std::string_view key, const CProcess& record) const {
    if (const auto id = ProcessIDOfRowKey(key)) {
        const auto found = byID_.find(*id);
        // A key that was not remembered matches no record, not even one whose creation time is
        // unknown.
        return found != byID_.end() && found->second == record.CreationTime();
    }
    const auto found = others_.find(key);
    return found != others_.end() && found->second == record.CreationTime();
}

} // namespace vellmark

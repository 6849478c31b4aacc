#include "ui/RowIdentities.h"

namespace vellmark {

void RowIdentities::Remember(std::string_view key, const CProcess& record) {
    creationTimes_.insert_or_assign(std::string(key), record.CreationTime());
}

void RowIdentities::Forget(std::string_view key) {
    if (const auto found = creationTimes_.find(key); found != creationTimes_.end())
        creationTimes_.erase(found);
}

bool RowIdentities::Matches(std::string_view key, const CProcess& record) const {
    const auto found = creationTimes_.find(key);
    return found != creationTimes_.end() && found->second == record.CreationTime();
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
// The system's own list of processes with their image names and counters,
// for the records of processes that refuse to be opened: read once, when
// the first such record asks, so that one read serves a whole refresh of
// the collection.
#pragma once

#include "platform/System.h"

#include <cstdint>
#include <vector>

namespace vellmark {

class SystemProcessList {
public:
    // Reads the list of the current system the first time; whether it
    // could be read.
    bool Read();
    // The process under pid as the list shows it; null where the list has
    // none or could not be read.
    const ListedProcess* Find(std::int32_t pid);

private:
    bool tried_ = false;
    bool read_ = false;
    std::vector<ListedProcess> processes_; // by ID
};

} // namespace vellmark

// SPDX-License-Identifier: MIT
// The argument or environment list that exec and posix_spawn take: a
// pointer to each text, then a null one. The texts must outlive it.
#pragma once

#include <string>
#include <vector>

namespace vellmark::testing {

inline std::vector<char*> ExecPointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace vellmark::testing

// SPDX-License-Identifier: MIT
// Writes a build tool's bytes to the file named; the tool's exit code: 0,
// or 1 with the system's reason on standard error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace vellmark {

inline int WriteBytes(const char* path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(path);
        return 1;
    }
    return 0;
}

} // namespace vellmark

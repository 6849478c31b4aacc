// SPDX-License-Identifier: MIT
#include "platform/LastError.h"

namespace vellmark {

namespace {
// Keeps one error code per thread, zero until set; reading does not clear it.
thread_local std::uint32_t lastError = 0;
}

std::uint32_t GetLastError() {
    return lastError;
}
void SetLastError(std::uint32_t code) {
    lastError = code;
}

} // namespace vellmark

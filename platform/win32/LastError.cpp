// SPDX-License-Identifier: MIT
// On Windows the last error is the system's own: what a failed Win32 call
// left, and what the seam's callers read.
#include "platform/LastError.h"

#include "platform/win32/WindowsApi.h"

namespace vellmark {

std::uint32_t GetLastError() {
    return ::GetLastError();
}
void SetLastError(std::uint32_t code) {
    ::SetLastError(code);
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
#include "platform/linux/ErrorCodes.h"

#include "platform/LastError.h"

#include <cerrno>
#include <cstring>

namespace vellmark::linux_backend {

// Translates errno values into the codes kept as last error, and such codes back into text.
// Several errnos can share one code, so the text describes the code and not the exact errno. An
// errno without a shared code travels in the low 16 bits under the customer bit, from where the
// text function recovers it.
std::uint32_t ErrorCodeFromErrno(int error) {
    switch (error) {
    case 0:
        return kErrorSuccess;
    case EACCES:
    case EPERM:
        return kErrorAccessDenied;
    case ESRCH:
    case ENOENT:
    case EINVAL:
        return kErrorInvalidParameter;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    case EBADF:
        return kErrorInvalidHandle;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    default:
        // For example, EPIPE, 32 on Linux, becomes 0x20000020.
        return kErrorCustomerBit | static_cast<std::uint32_t>(error & 0xFFFF);
    }
}

std::string ErrorCodeText(std::uint32_t code) {
    switch (code) {
    case kErrorSuccess:
        return "The operation completed successfully.";
    case kErrorTooManyOpenFiles:
        return "The system cannot open the file.";
    case kErrorAccessDenied:
        return "Access is denied.";
    case kErrorInvalidHandle:
        return "The handle is invalid.";
    case kErrorNotEnoughMemory:
        return "Not enough memory resources are available to process this command.";
    case kErrorInvalidParameter:
        return "The parameter is incorrect.";
    case kErrorInsufficientBuffer:
        return "The data area passed to a system call is too small.";
    default:
        break;
    }
    // Only the customer bit may be set above the low 16 bits, and the errno must not be 0.
    if ((code & ~0xFFFFu) != kErrorCustomerBit || (code & 0xFFFF) == 0)
        return "";
    const int error = static_cast<int>(code & 0xFFFF);
    char buffer[256];
    // The GNU strerror_r gives a pointer, which may or may not be buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    // strerror_r answers unknown numbers with "Unknown error" and the number; comparing its 13
    // leading characters turns those into no text.
    if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0)
        return "";
    return std::string(text) + ".";
}

void SetLastErrorFromErrno(int error) {
    SetLastError(ErrorCodeFromErrno(error));
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
// The system error codes that the backend leaves as last error: the shared
// Windows codes (platform/ErrorCodes.h) where one has the same meaning,
// otherwise the errno with the customer bit (0x20000000) set.
#pragma once

#include "platform/ErrorCodes.h"

#include <cstdint>
#include <string>

namespace vellmark::linux_backend {

inline constexpr std::uint32_t kErrorCustomerBit = 0x20000000;

std::uint32_t ErrorCodeFromErrno(int error);

// The text of a code that ErrorCodeFromErrno can give; "" for others.
std::string ErrorCodeText(std::uint32_t code);

// Sets the calling thread's last error from errno.
void SetLastErrorFromErrno(int error);

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
// The system error codes that callers and backends share, with the values
// that Windows gives them.
#pragma once

#include <cstdint>

namespace vellmark {

inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorPartialCopy = 299;
inline constexpr std::uint32_t kErrorInvalidWindowHandle = 1400;

} // namespace vellmark

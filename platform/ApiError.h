// SPDX-License-Identifier: MIT
// The one way failed system calls are reported: a line on the system's
// diagnostic trace, which the user never sees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellmark {

// The system's text for an error code, or "Error (N) not defined.".
std::string ApiErrorText(std::uint32_t code);

// Traces a failed call with its context; changes no state and never throws.
void ReportApiError(std::uint32_t code, std::string_view context) noexcept;

} // namespace vellmark

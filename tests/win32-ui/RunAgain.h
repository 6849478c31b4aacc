// SPDX-License-Identifier: MIT
// A test program run again in a process of its own: for a test that needs
// a process started after it changed a setting that a process reads once,
// at its start.
#pragma once

#include "platform/win32/WindowsApi.h"

#include <optional>
#include <string>

namespace vellmark::win32_ui_test {

// Runs this test program again, in a process of its own, with the
// arguments (gtest's flags, say) and the environment of this one, and gives
// its exit code once it has ended; none when it could not start or did not
// end within the patience of a test (it is then ended).
std::optional<DWORD> RunThisProgramAgain(const std::wstring& arguments);

} // namespace vellmark::win32_ui_test

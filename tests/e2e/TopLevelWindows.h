// SPDX-License-Identifier: MIT
// What an X server shows, asked over a connection of the test's own.
#pragma once

#include <string>

namespace vellmark::testing {

// Whether a mapped top-level window with this title is on the display.
bool HasWindowTitled(const std::string& display, const std::string& title);

} // namespace vellmark::testing

// SPDX-License-Identifier: MIT
// What an X server shows, asked over a connection of the test's own.
#pragma once

#include <string>

namespace vellmark::testing {

// Whether a mapped top-level window with this title is on the display.
bool HasWindowTitled(const std::string& display, const std::string& title);
// The same, once the window shows what it drew: more colours than the
// server's two-coloured root pattern that an unpainted window shows.
bool HasPaintedWindowTitled(const std::string& display, const std::string& title);

} // namespace vellmark::testing

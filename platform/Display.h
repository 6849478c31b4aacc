// SPDX-License-Identifier: MIT
// Whether the program can reach a display server to show its windows: the
// Linux backend's check, for the program's start-up on X11. Windows always
// has its desktop, so the Windows build has no such check.
#pragma once

namespace vellmark {

// Tries to connect to the X server that DISPLAY names, and disconnects
// at once.
bool CanOpenDisplay();

} // namespace vellmark

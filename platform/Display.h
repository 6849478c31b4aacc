// Whether the program can reach a display server to show its windows.
#pragma once

namespace vellmark {

// Tries to connect to the X server that DISPLAY names, and disconnects
// at once.
bool CanOpenDisplay();

} // namespace vellmark

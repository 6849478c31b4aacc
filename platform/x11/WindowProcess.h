// SPDX-License-Identifier: MIT
// Which process owns a window.
#pragma once

#include "platform/x11/DisplayConnection.h"

#include <X11/Xlib.h>
#include <cstdint>

namespace vellmark::x11 {

// The PID of the client that made the window, as the server knows it from
// the client's socket; 0 when the server does not know it.
std::int32_t ServerKnownPid(Display* display, Window window);

// The PID that the client wrote into _NET_WM_PID, taken only when its
// WM_CLIENT_MACHINE names this host; 0 otherwise.
std::int32_t ClaimedLocalPid(Display* display, Window window, const WindowAtoms& atoms);

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
// Whether the program can reach a display server to show its windows: the
// Linux backend's check, for the program's start-up on X11 or Wayland. Windows always
// has its desktop, so the Windows build has no such check.
#pragma once

struct _XDisplay;

namespace vellmark {

// A connection to the X server that DISPLAY names, for as long as it
// lives. An X server resets when its last client leaves and refuses the
// connections that come during the reset, so the program holds this one
// until the toolkit has its own: on a server where the program is the
// only client, closing it first would reset the server under the
// toolkit's connection.
class DisplayConnection {
public:
    DisplayConnection();
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    bool Connected() const { return display_ != nullptr; }

private:
    _XDisplay* display_;
};

// Whether the Wayland compositor that WAYLAND_DISPLAY names takes
// connections.
bool WaylandCompositorListens();

} // namespace vellmark

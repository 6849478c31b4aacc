// SPDX-License-Identifier: MIT
// The program's D-Bus session bus: the desktop's where there is one, none
// at all where there is not.
#pragma once

namespace vellmark {

// Where no session bus is there to use (DBUS_SESSION_BUS_ADDRESS is unset
// and $XDG_RUNTIME_DIR/bus is no socket of this user), points
// DBUS_SESSION_BUS_ADDRESS at an address that no bus answers on. The D-Bus
// library would otherwise start a bus of its own for the toolkit's first
// use of it (dbus-launch, whose daemon outlives the program, and files in
// the home folder); with an address given, that use simply fails. Call it
// before the toolkit starts. Programs started from here inherit the address.
void GoWithoutAMissingSessionBus();

} // namespace vellmark

// SPDX-License-Identifier: MIT
// Whether an X server answers at all, asked without blocking. Opening a
// connection (xcb_connect, XOpenDisplay) waits for the server's answer to
// the connection's setup with no time limit, however long a stopped or
// hung server takes; a probe connection of its own, which waits only until
// a deadline, tells beforehand whether that answer comes.
#pragma once

#include "platform/Deadline.h"

#include <string>

namespace vellmark::x11 {

// Connects to the display's server (its local socket, abstract or in the
// file system, or TCP), sends a connection setup that the server refuses
// and waits for that answer, or for the server closing the connection,
// until the deadline. false when no server listens there, when it does not
// answer in time, or when the name is no display name. Resolving a TCP
// host name is the resolver's business and is not bounded here.
bool ServerAnswersSetup(const std::string& displayName, Deadline deadline);

// On fd, a connection to an X server that nothing has been sent on yet:
// sends the setup that the server refuses and waits for its answer until
// the deadline. Once it came, the server has forgotten the connection, so
// that no look at its clients lists it.
bool AwaitRefusedSetup(int fd, Deadline deadline);

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
// The connection to the X server, opened on first use and opened again
// after the server went away or missed a deadline. Each outermost call of
// the window services acquires it with that call's deadline; the calls
// made inside it share the deadline.
#pragma once

#include "platform/Deadline.h"
#include "platform/x11/ClientProcesses.h"
#include "platform/x11/ServerReplies.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace vellmark::x11 {

// The atoms the window services use, interned once per connection.
struct WindowAtoms {
    xcb_atom_t wmState = XCB_NONE;
    xcb_atom_t wmProtocols = XCB_NONE;
    xcb_atom_t wmDeleteWindow = XCB_NONE;
};

class DisplayConnection {
public:
    // displayName empty: no display. No name: the display $DISPLAY names
    // at each Acquire. clients, when given, tells the listener's names of
    // each new connection.
    DisplayConnection(std::optional<std::string> displayName, ClientProcesses* clients);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // The working connection to the wanted display, its replies waited
    // for until the deadline. A lost one, one that missed an earlier
    // deadline (its replies may still come) or one to another display is
    // dropped, and one attempt is made to connect, by the deadline too.
    // nullptr when there is no display or its server does not answer.
    ServerReplies* Acquire(Deadline deadline);
    // The working connection of the call under way, without trying to
    // connect; nullptr once it is lost or its server missed the deadline.
    ServerReplies* Current();

    const WindowAtoms& Atoms() const { return atoms_; }
    // Whether the server tells the PIDs of its clients (X-Resource 1.2).
    bool HasClientPids() const { return hasClientPids_; }
    // The server's listening sockets, when it runs in this program's PID
    // namespace (ClientProcesses); else empty.
    const std::vector<ListenerSocket>& Listener() const { return listener_; }

private:
    // Disconnecting only closes the socket; it never waits on the server.
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };

    // The display to connect to now; "" for none.
    std::string WantedName() const;
    void Open(const std::string& name, Deadline deadline);
    // Interns the atoms and asks for the extensions; false if that failed
    // or did not come in time.
    bool ReadServerFacts();
    void Drop();

    std::optional<std::string> displayName_;
    ClientProcesses* clients_;
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    // The name connection_ was opened with.
    std::string openedName_;
    // The replies of the call under way on connection_.
    std::optional<ServerReplies> replies_;
    WindowAtoms atoms_;
    bool hasClientPids_ = false;
    std::vector<ListenerSocket> listener_;
};

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
// The connection to the X server, opened on first use and opened again
// after the server went away.
#pragma once

#include "platform/x11/ClientProcesses.h"

#include <X11/Xlib.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellmark::x11 {

// The atoms the window services use, interned once per connection.
struct WindowAtoms {
    Atom wmState = None;
    Atom wmProtocols = None;
    Atom wmDeleteWindow = None;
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

    // The working connection to the wanted display; a lost one, or one to
    // another display, is closed and one attempt is made to connect.
    // nullptr when there is no display.
    Display* Acquire();
    // The working connection, without trying to connect; nullptr once it is
    // lost.
    Display* Current() const;

    const WindowAtoms& Atoms() const { return atoms_; }
    // Whether the server tells the PIDs of its clients (X-Resource 1.2).
    bool HasClientPids() const { return hasClientPids_; }
    // The server's listening sockets, when it runs in this program's PID
    // namespace (ClientProcesses); else empty.
    const std::vector<ListenerSocket>& Listener() const { return listener_; }

private:
    // Closing talks to the server, which may be gone by then.
    struct CloseDisplay {
        void operator()(Display* display) const;
    };

    // The display to connect to now; "" for none.
    std::string WantedName() const;
    void Open(const std::string& name);
    // Interns the atoms and asks for the extensions; false if that failed.
    bool ReadServerFacts();
    static void OnConnectionLost(Display* display, void* connection);

    std::optional<std::string> displayName_;
    ClientProcesses* clients_;
    std::unique_ptr<Display, CloseDisplay> display_;
    // The name display_ was opened with.
    std::string openedName_;
    bool lost_ = false;
    WindowAtoms atoms_;
    bool hasClientPids_ = false;
    std::vector<ListenerSocket> listener_;
};

} // namespace vellmark::x11

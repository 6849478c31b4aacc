// SPDX-License-Identifier: MIT
#include "platform/x11/DisplayConnection.h"

#include "platform/x11/XErrorTrap.h"

#include <X11/Xlib-xcb.h>
#include <X11/extensions/XRes.h>
#include <array>
#include <cstdlib>

namespace vellmark::x11 {

namespace {

bool ServerHasClientPids(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XResQueryExtension(display, &eventBase, &errorBase) &&
           XResQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 2));
}

} // namespace

void DisplayConnection::CloseDisplay::operator()(Display* display) const {
    XErrorTrap trap(display);
    XCloseDisplay(display);
    trap.ForgetClosedDisplay();
}

DisplayConnection::DisplayConnection(std::optional<std::string> displayName,
                                     ClientProcesses* clients)
    : displayName_(std::move(displayName)), clients_(clients) {}

DisplayConnection::~DisplayConnection() = default;

Display* DisplayConnection::Acquire() {
    const std::string wanted = WantedName();
    if (display_ && (lost_ || wanted != openedName_))
        display_.reset();
    if (!display_)
        Open(wanted);
    return Current();
}

Display* DisplayConnection::Current() const {
    if (lost_ || !display_ || xcb_connection_has_error(XGetXCBConnection(display_.get())))
        return nullptr;
    return display_.get();
}

std::string DisplayConnection::WantedName() const {
    if (displayName_)
        return *displayName_;
    const char* variable = std::getenv("DISPLAY");
    return variable ? variable : "";
}

void DisplayConnection::Open(const std::string& name) {
    lost_ = false;
    openedName_ = name;
    listener_.clear();
    if (name.empty())
        return;
    display_.reset(XOpenDisplay(name.c_str()));
    if (!display_)
        return;
    XSetIOErrorExitHandler(display_.get(), OnConnectionLost, this);

    if (!ReadServerFacts()) {
        display_.reset();
        return;
    }
    if (clients_)
        listener_ = clients_->ListenerOf(ConnectionNumber(display_.get()));
}

bool DisplayConnection::ReadServerFacts() {
    XErrorTrap trap(display_.get());
    std::array<char*, 3> names{const_cast<char*>("WM_STATE"), const_cast<char*>("WM_PROTOCOLS"),
                               const_cast<char*>("WM_DELETE_WINDOW")};
    std::array<Atom, 3> atoms{};
    if (!XInternAtoms(display_.get(), names.data(), names.size(), False, atoms.data()) ||
        trap.Failed() || lost_)
        return false;
    atoms_ = {atoms[0], atoms[1], atoms[2]};
    hasClientPids_ = ServerHasClientPids(display_.get()) && !trap.Failed();
    return !lost_;
}

// Called by Xlib after an I/O error on the connection, instead of ending
// the program. The connection is closed at the next call from outside.
void DisplayConnection::OnConnectionLost(Display* /*display*/, void* connection) {
    static_cast<DisplayConnection*>(connection)->lost_ = true;
}

} // namespace vellmark::x11

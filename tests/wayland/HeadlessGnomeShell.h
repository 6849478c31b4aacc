// SPDX-License-Identifier: MIT
// A headless GNOME Shell of a test's own, with or without the program's
// GNOME Shell extension, on a session bus of its own. It runs in mount and
// network namespaces of its own (see clients/GnomeShellSession.cpp), as
// nobody when the test runs as root; it is ready once it has answered a
// Wayland client and its D-Bus names are there. Everything it started is
// ended by PID when the fixture goes. Where it cannot start, Started() is
// false and Reason() says why, for the test to skip with.
#pragma once

#include <string>
#include <sys/types.h>

namespace vellmark::testing {

class HeadlessGnomeShell {
public:
    // extensionFolder: the extension's files, enabled for the shell; ""
    // for a shell without it.
    explicit HeadlessGnomeShell(const std::string& extensionFolder);
    ~HeadlessGnomeShell();
    HeadlessGnomeShell(const HeadlessGnomeShell&) = delete;
    HeadlessGnomeShell& operator=(const HeadlessGnomeShell&) = delete;

    bool Started() const { return reason_.empty(); }
    const std::string& Reason() const { return reason_; }
    // gnome-shell's own PID.
    pid_t ShellPid() const { return shellPid_; }

    // Fit for WAYLAND_DISPLAY and DBUS_SESSION_BUS_ADDRESS.
    const std::string& WaylandSocket() const { return waylandSocket_; }
    const std::string& SessionBusAddress() const { return sessionBus_; }

    // Saves a picture of the whole screen as a PNG, through the shell's
    // own screenshot service.
    bool Screenshot(const std::string& path) const;

private:
    void Start(const std::string& extensionFolder);
    bool Prepare(const std::string& extensionFolder);
    // Whether the keeper of the session is still there; its exit status
    // read once it has gone.
    bool KeeperRuns();
    std::string LogTail() const;

    std::string runtimeDir_;
    std::string waylandSocket_;
    std::string sessionBus_;
    std::string reason_;
    pid_t keeper_ = 0;
    pid_t shellPid_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

} // namespace vellmark::testing

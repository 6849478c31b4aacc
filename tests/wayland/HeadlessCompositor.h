// SPDX-License-Identifier: MIT
// A headless Wayland compositor of a test's own: sway (with its IPC socket
// and, where asked, XWayland), weston (no interface for other clients'
// windows) or KWin (with a session bus of its own, for its scripting). It runs in a runtime folder
// of its own, as an unprivileged user when the test runs as root (sway misbehaves as root), and is
// ended by its PID when the fixture goes. Where it cannot start, Started() is false and Reason()
// says why, for the test to skip with.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vellmark::testing {

enum class CompositorKind { kSway, kWeston, kKWin };

class HeadlessCompositor {
public:
    explicit HeadlessCompositor(CompositorKind kind, bool xwayland = false);
    ~HeadlessCompositor();
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    bool Started() const { return reason_.empty(); }
    const std::string& Reason() const { return reason_; }
    pid_t Pid() const { return pid_; }
    // The compositor's own process: KWin under its session's bus, else the
    // one started.
    pid_t ServerPid() const { return kwinPid_ != 0 ? kwinPid_ : pid_; }

    // Absolute paths, fit for WAYLAND_DISPLAY and SWAYSOCK.
    const std::string& WaylandSocket() const { return waylandSocket_; }
    const std::string& IpcSocket() const { return ipcSocket_; }
    // The X display that sway's XWayland serves (":N"); "" without one.
    const std::string& XDisplay() const { return xDisplay_; }
    // KWin's session bus, fit for DBUS_SESSION_BUS_ADDRESS; "" for the
    // others.
    const std::string& BusAddress() const { return busAddress_; }
    const std::string& RuntimeDir() const { return runtimeDir_; }

    // Saves a picture of the whole output as a PNG: sway's through grim,
    // weston's through its own screenshooter, KWin's through its
    // screenshot interface.
    bool Screenshot(const std::string& path) const;

private:
    void Start(CompositorKind kind, bool xwayland);
    bool AwaitSockets(CompositorKind kind, bool xwayland);
    bool WestonScreenshot(const std::string& path) const;
    bool KWinScreenshot(const std::string& path) const;
    // Moves the picture whose name starts so out of the runtime folder.
    bool MovePictureOut(const std::string& prefix, const std::string& path) const;
    // The program and its arguments that run KWin under a session bus of
    // its own; empty, with the reason, when KWin cannot run here.
    std::vector<std::string> KWinCommand();
    // Once KWin has its name on the bus: the PIDs of KWin and the bus.
    bool AwaitKWin();
    // Ends KWin and its bus by their PIDs, then dbus-run-session.
    void EndKWin();
    // Starts a program as the compositor's user with exactly the given
    // environment and its output to the given descriptors (-1: as ours);
    // its PID, 0 when it cannot start.
    pid_t Spawn(std::vector<std::string> arguments, std::vector<std::string> environment,
                int outputFd, int errorFd) const;
    // Runs a program as the compositor's user with its environment, with
    // standard output to outputFd; its exit status.
    int RunAsUser(const std::vector<std::string>& arguments, int outputFd) const;

    std::string runtimeDir_;
    std::string waylandSocket_;
    std::string ipcSocket_;
    std::string xDisplay_;
    std::string busAddress_;
    std::string reason_;
    pid_t kwinPid_ = 0;
    pid_t busPid_ = 0;
    pid_t pid_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

} // namespace vellmark::testing

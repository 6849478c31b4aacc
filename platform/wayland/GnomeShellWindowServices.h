// SPDX-License-Identifier: MIT
// The window services of the system seam on GNOME Shell, through the
// program's own GNOME Shell extension (app/linux/gnome-shell-extension),
// which GNOME Shell runs where the user has turned it on: the Wayland-
// native windows of the processes asked about, which of them are dialogs
// of another window, and the close request. Windows that XWayland draws
// are left to the X11 services. Without $WAYLAND_DISPLAY, a session bus,
// or the extension on it, there are none.
#pragma once

#include "platform/Deadline.h"
#include "platform/Handles.h"
#include "platform/WindowServices.h"
#include "platform/linux/SessionBusCalls.h"
#include "platform/wayland/CallSnapshot.h"
#include "platform/wayland/CompositorPids.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellmark::wayland {

// A window handle of these services is the window's stable sequence (the
// shell never gives one to another window while it runs) with this bit
// set, far above the X11 services' handles and sway's.
inline constexpr std::uintptr_t kGnomeShellWindowTag = std::uintptr_t{1} << 62;
static_assert(sizeof(std::uintptr_t) >= 8, "GNOME Shell's handles need 64 bits");
bool IsGnomeShellWindow(WindowHandle window);

// What the extension calls itself, and where on the session bus it
// answers: its name, which is also its interface's, and its object.
inline constexpr char kGnomeShellExtensionUuid[] = "vellmark-procmgr@vellmark";
inline constexpr char kGnomeShellExtensionBusName[] = "org.vellmark.ProcMgr.Windows";
inline constexpr char kGnomeShellExtensionPath[] = "/org/vellmark/ProcMgr/Windows";

// The major versions of GNOME Shell that load the extension in the form
// the package ships (its metadata's shell-version): 45 and later load only
// extensions written as ES modules.
inline constexpr int kExtensionShellVersions[] = {43, 44};
// Whether a shell of that version ("43.9") loads the extension.
bool ExtensionLoadsIn(std::string_view shellVersion);

class GnomeShellWindowServices final : public WindowServices {
public:
    // isClient: as for sway.
    explicit GnomeShellWindowServices(ClientCheck isClient);
    GnomeShellWindowServices(const GnomeShellWindowServices&) = delete;
    GnomeShellWindowServices& operator=(const GnomeShellWindowServices&) = delete;

    // The extension lists the windows of one process at a time: the
    // enumerations list those of the processes included (the latest few),
    // from then on.
    void IncludeWindowsOf(std::int32_t pid);
    // Whether GNOME Shell runs this Wayland session without the extension
    // (org.gnome.Shell is on the session bus, the extension's name is not)
    // in a version that would load it, so that the user can be told how to
    // turn it on.
    bool ShellLacksExtension();

    bool Gives(WindowHandle window) const override { return IsGnomeShellWindow(window); }
    // Each member answers the seam operation of the same name (System.h),
    // for the handles of these services.
    void EnumWindows(const std::function<bool(WindowHandle)>& callback) override;
    // The thread ID is the owning process's ID, or 1 when that is unknown;
    // 0 when the window is gone. The shell's PID is taken as sway's is
    // (SwayWindowServices::GetWindowThreadProcessId).
    std::uint32_t GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) override;
    // kGwlHwndParent: for a dialog of another window, a value that is not
    // 0 (the shell does not say which window it belongs to, so the value
    // names none); 0 for the others.
    std::intptr_t GetWindowLong(WindowHandle window, int index) override;
    // kWmClose: the shell asks the window to close, as its own close box
    // would. false for other messages and for windows that are gone.
    bool PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) override;
    // The extension tells neither: false and "".
    bool IsWindowVisible(WindowHandle window) override;
    std::string GetClassName(WindowHandle window) override;

private:
    struct ShellWindow {
        std::uint32_t sequence = 0;
        std::int32_t pid = 0;
        bool dialogOfAnother = false;
    };
    struct Snapshot {
        explicit Snapshot(Deadline deadline) : bus(deadline) {}
        linux_backend::SessionBus bus;
        // The shell's own connection, which answers for the extension.
        std::string shell;
        std::vector<ShellWindow> windows;
        std::vector<std::int32_t> asked;
        CompositorPids pids;
    };
    // The windows as the outermost call of the moment sees them.
    class Call;

    std::optional<Snapshot> Fetch(Deadline deadline) const;
    // Adds the windows of the process to the snapshot, once; false when
    // the shell did not answer.
    bool Ask(std::int32_t pid);
    // Asks for the windows of the included processes and of this program.
    void AskForIncluded();
    const ShellWindow* Find(WindowHandle window) const;
    std::int32_t TrustedPid(const ShellWindow& window);

    ClientCheck isClient_;
    std::vector<std::int32_t> included_;
    CallSnapshot<Snapshot> snapshot_;
    // The shell's connection that was seen to report this program's own
    // window under this program's PID.
    std::string trustedShell_;
};

} // namespace vellmark::wayland

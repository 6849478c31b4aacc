// SPDX-License-Identifier: MIT
#include "platform/wayland/GnomeShellWindowServices.h"

#include "platform/System.h"
#include "platform/wayland/WaylandSocket.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <unistd.h>

namespace vellmark::wayland {

namespace {

using linux_backend::BusMethod;
using linux_backend::SessionBus;

constexpr std::uintptr_t kSequenceMask = 0xFFFFFFFFU;
constexpr char kShellName[] = "org.gnome.Shell";
// Processes whose windows the enumerations list, at most: the latest ones.
constexpr std::size_t kMostIncluded = 16;
// Windows of one process taken from a reply, at most.
constexpr std::size_t kMostWindowsOfProcess = 4096;

BusMethod Extension(const std::string& shell, const char* member) {
    return {shell, kGnomeShellExtensionPath, kGnomeShellExtensionBusName, member};
}

// The unique name of the connection that owns the name; "" for none.
std::string OwnerOf(SessionBus& bus, const char* name) {
    return bus.NameOwner(name).value_or("");
}

// The shell's version as it reports it ("43.9"); "" where it does not.
std::string ShellVersionOf(SessionBus& bus, const std::string& shell) {
    auto reply = bus.Call({shell, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get"},
                          {std::string(kShellName), std::string("ShellVersion")});
    if (!reply || !reply->EnterContainer('v', "s"))
        return {};
    return reply->ReadString().value_or("");
}

// The shell's connection on the bus where it answers for the extension
// too; "" when the extension's name is not the shell's own.
std::string ShellWithExtension(SessionBus& bus) {
    const std::string shell = OwnerOf(bus, kShellName);
    if (shell.empty() || OwnerOf(bus, kGnomeShellExtensionBusName) != shell)
        return {};
    return shell;
}

} // namespace

bool ExtensionLoadsIn(std::string_view shellVersion) {
    int major = 0;
    const auto [end, error] =
        std::from_chars(shellVersion.data(), shellVersion.data() + shellVersion.size(), major);
    if (error != std::errc() || (end != shellVersion.data() + shellVersion.size() && *end != '.'))
        return false;
    return std::find(std::begin(kExtensionShellVersions), std::end(kExtensionShellVersions),
                     major) != std::end(kExtensionShellVersions);
}

bool IsGnomeShellWindow(WindowHandle window) {
    return (window.value & ~kSequenceMask) == kGnomeShellWindowTag &&
           (window.value & kSequenceMask) != 0;
}

// The outermost call sets the deadline that bounds its requests and those
// of the calls inside it together, and asks for the included processes'
// windows.
class GnomeShellWindowServices::Call : CallSnapshot<Snapshot>::Scope {
public:
    explicit Call(GnomeShellWindowServices& services)
        : Scope(services.snapshot_, [&services](std::optional<Snapshot>& snapshot) {
              snapshot = services.Fetch(DeadlineFromNow());
              if (snapshot)
                  services.AskForIncluded();
          }) {}
};

void GnomeShellWindowServices::AskForIncluded() {
    // This program's own windows too: they tell whether the shell's PIDs
    // name this PID namespace.
    std::vector<std::int32_t> asked = included_;
    asked.push_back(static_cast<std::int32_t>(::getpid()));
    for (const std::int32_t pid : asked)
        if (!Ask(pid))
            break;
    // Only the windows of the processes asked about are known: a
    // descendant that holds a connection of its own and was not asked
    // about keeps the process from counting as the client.
    std::vector<std::int32_t> named;
    for (const ShellWindow& window : snapshot_->windows)
        named.push_back(window.pid);
    snapshot_->pids = CompositorPids(isClient_, named);
}

GnomeShellWindowServices::GnomeShellWindowServices(ClientCheck isClient)
    : isClient_(std::move(isClient)) {}

void GnomeShellWindowServices::IncludeWindowsOf(std::int32_t pid) {
    if (pid <= 0)
        return;
    std::erase(included_, pid);
    if (included_.size() >= kMostIncluded)
        included_.erase(included_.begin());
    included_.push_back(pid);
}

bool GnomeShellWindowServices::ShellLacksExtension() {
    if (!CompositorSocketPath())
        return false;
    SessionBus bus(DeadlineFromNow());
    if (!bus.Connected())
        return false;
    const std::string shell = OwnerOf(bus, kShellName);
    if (shell.empty() || bus.Missed() || !OwnerOf(bus, kGnomeShellExtensionBusName).empty() ||
        bus.Missed())
        return false;
    // Turning the extension on helps only where the shell loads its form.
    return ExtensionLoadsIn(ShellVersionOf(bus, shell));
}

std::optional<GnomeShellWindowServices::Snapshot>
GnomeShellWindowServices::Fetch(Deadline deadline) const {
    if (!CompositorSocketPath())
        return std::nullopt;
    Snapshot snapshot(deadline);
    if (!snapshot.bus.Connected())
        return std::nullopt;
    snapshot.shell = ShellWithExtension(snapshot.bus);
    if (snapshot.shell.empty())
        return std::nullopt;
    // A stopped shell is waited for only until the deadline; a running one
    // a while longer.
    const auto shellPid = snapshot.bus.ConnectionPid(snapshot.shell);
    if (!shellPid)
        return std::nullopt;
    snapshot.bus.WatchServer(*shellPid);
    return snapshot;
}

bool GnomeShellWindowServices::Ask(std::int32_t pid) {
    Snapshot& snapshot = *snapshot_;
    if (std::find(snapshot.asked.begin(), snapshot.asked.end(), pid) != snapshot.asked.end())
        return true;
    if (snapshot.bus.Missed())
        return false;
    snapshot.asked.push_back(pid);
    auto reply = snapshot.bus.Call(Extension(snapshot.shell, "WindowsOfProcess"),
                                   {static_cast<std::uint32_t>(pid)});
    if (!reply)
        return !snapshot.bus.Missed();
    // Each window: its stable sequence, whether it is a dialog of another,
    // whether a Wayland client draws it. A reply of another shape gives
    // the windows read before it went wrong.
    if (!reply->EnterContainer('a', "(ubb)"))
        return true;
    std::size_t taken = 0;
    while (taken < kMostWindowsOfProcess && reply->EnterContainer('r', "ubb")) {
        const auto sequence = reply->ReadUint32();
        const auto dialog = reply->ReadBool();
        const auto waylandNative = reply->ReadBool();
        if (!sequence || !dialog || !waylandNative || !reply->ExitContainer())
            break;
        const bool known =
            std::any_of(snapshot.windows.begin(), snapshot.windows.end(),
                        [&](const ShellWindow& window) { return window.sequence == *sequence; });
        if (*sequence != 0 && *waylandNative && !known) {
            snapshot.windows.push_back({*sequence, pid, *dialog});
            ++taken;
        }
    }
    return true;
}

const GnomeShellWindowServices::ShellWindow*
GnomeShellWindowServices::Find(WindowHandle window) const {
    if (!snapshot_ || !IsGnomeShellWindow(window))
        return nullptr;
    const auto sequence = static_cast<std::uint32_t>(window.value & kSequenceMask);
    for (const ShellWindow& each : snapshot_->windows)
        if (each.sequence == sequence)
            return &each;
    return nullptr;
}

std::int32_t GnomeShellWindowServices::TrustedPid(const ShellWindow& window) {
    return snapshot_->pids.Trusted(window.pid, trustedShell_, snapshot_->shell);
}

void GnomeShellWindowServices::EnumWindows(const std::function<bool(WindowHandle)>& callback) {
    Call call(*this);
    if (!snapshot_)
        return;
    // The callback may make calls of its own, which may add windows: it
    // goes through those of the enumeration's start.
    const std::size_t count = snapshot_->windows.size();
    for (std::size_t i = 0; i < count; ++i)
        if (!callback(WindowHandle{kGnomeShellWindowTag | snapshot_->windows[i].sequence}))
            return;
}

std::uint32_t GnomeShellWindowServices::GetWindowThreadProcessId(WindowHandle window,
                                                                 std::int32_t* processID) {
    if (processID)
        *processID = 0;
    Call call(*this);
    const ShellWindow* found = Find(window);
    return found != nullptr ? ThreadIdAnswer(TrustedPid(*found), processID) : 0;
}

std::intptr_t GnomeShellWindowServices::GetWindowLong(WindowHandle window, int index) {
    // Before the call: no other index needs the shell asked.
    if (index != kGwlHwndParent)
        return 0;
    Call call(*this);
    const ShellWindow* found = Find(window);
    if (found == nullptr || !found->dialogOfAnother)
        return 0;
    return static_cast<std::intptr_t>(kGnomeShellWindowTag);
}

bool GnomeShellWindowServices::PostMessage(WindowHandle window, std::uint32_t message,
                                           std::uintptr_t, std::intptr_t) {
    if (message != kWmClose)
        return false;
    Call call(*this);
    // Only a window that the shell listed in this call, and only through
    // the connection that listed it: a shell that started anew since
    // numbers its windows anew, and is not asked.
    const ShellWindow* found = Find(window);
    if (found == nullptr || snapshot_->bus.Missed())
        return false;
    // Time 0: the shell takes its own current time, as for its close box.
    const auto reply = snapshot_->bus.Call(Extension(snapshot_->shell, "CloseWindow"),
                                           {found->sequence, std::uint32_t{0}});
    return reply.has_value();
}

bool GnomeShellWindowServices::IsWindowVisible(WindowHandle) {
    return false;
}

std::string GnomeShellWindowServices::GetClassName(WindowHandle) {
    return {};
}

} // namespace vellmark::wayland

// SPDX-License-Identifier: MIT
#include "platform/wayland/SwayWindowServices.h"

#include "platform/System.h"
#include "platform/wayland/JsonValue.h"
#include "platform/wayland/SwayIpc.h"

#include <algorithm>
#include <cstdlib>

namespace vellmark::wayland {

namespace {

constexpr std::uintptr_t kConIdMask = kDesktopWindowTag - 1;

std::int64_t ConIdOf(WindowHandle window) {
    return static_cast<std::int64_t>(window.value & kConIdMask);
}

// Whether a reply to one command says it succeeded.
bool CommandSucceeded(const std::string& reply) {
    const auto results = ParseJson(reply);
    if (!results || results->Items().size() != 1)
        return false;
    const JsonValue* success = results->Items().front().Member("success");
    return success != nullptr && success->IsTrue();
}

} // namespace

bool IsDesktopWindow(WindowHandle window) {
    return (window.value & ~kConIdMask) == kDesktopWindowTag && ConIdOf(window) != 0;
}

// The outermost call sets the deadline that bounds its requests and those
// of the calls inside it together.
class SwayWindowServices::Call : CallSnapshot<Snapshot>::Scope {
public:
    explicit Call(SwayWindowServices& services)
        : Scope(services.snapshot_, [&services](std::optional<Snapshot>& snapshot) {
              snapshot = services.Fetch(DeadlineFromNow());
              services.ForgetTheGone();
          }) {}
};

SwayWindowServices::SwayWindowServices(ClientCheck isClient, std::optional<std::string> socketPath)
    : isClient_(std::move(isClient)), socketPath_(std::move(socketPath)) {}

std::string SwayWindowServices::SocketPath() const {
    if (socketPath_)
        return *socketPath_;
    const char* path = std::getenv("SWAYSOCK");
    return path != nullptr ? path : "";
}

std::optional<SwayWindowServices::Snapshot> SwayWindowServices::Fetch(Deadline deadline) const {
    Snapshot snapshot;
    snapshot.socket = SocketPath();
    snapshot.deadline = deadline;
    if (snapshot.socket.empty())
        return std::nullopt;
    SwayIpc ipc(snapshot.socket, deadline);
    const auto reply = ipc.Request(kSwayGetTree, "");
    auto views = reply ? ViewsOfTree(*reply) : std::nullopt;
    if (!views)
        return std::nullopt;
    // Only the windows that a handle can name and that Wayland draws.
    std::erase_if(*views, [](const SwayView& view) {
        return !view.waylandNative || view.conId > static_cast<std::int64_t>(kConIdMask);
    });
    snapshot.views = std::move(*views);
    std::vector<std::int32_t> named;
    for (const SwayView& view : snapshot.views)
        named.push_back(view.pid);
    snapshot.pids = CompositorPids(isClient_, named);
    return snapshot;
}

const SwayView* SwayWindowServices::Find(WindowHandle window) const {
    if (!snapshot_ || !IsDesktopWindow(window))
        return nullptr;
    const std::int64_t conId = ConIdOf(window);
    for (const SwayView& view : snapshot_->views)
        if (view.conId == conId)
            return &view;
    return nullptr;
}

std::int32_t SwayWindowServices::TrustedPid(const SwayView& view) {
    return snapshot_->pids.Trusted(view.pid, trustedSocket_, snapshot_->socket);
}

void SwayWindowServices::EnumWindows(const std::function<bool(WindowHandle)>& callback) {
    Call call(*this);
    if (!snapshot_)
        return;
    // The callback may make calls of its own: it works on this snapshot.
    const std::size_t count = snapshot_->views.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto conId = static_cast<std::uintptr_t>(snapshot_->views[i].conId);
        if (!callback(WindowHandle{kDesktopWindowTag | conId}))
            return;
    }
}

std::uint32_t SwayWindowServices::GetWindowThreadProcessId(WindowHandle window,
                                                           std::int32_t* processID) {
    if (processID)
        *processID = 0;
    Call call(*this);
    const SwayView* view = Find(window);
    return view != nullptr ? ThreadIdAnswer(TrustedPid(*view), processID) : 0;
}

void SwayWindowServices::ForgetTheGone() {
    if (!snapshot_)
        return;
    // A process with no view left is done with its answers; its PID may
    // come to name another.
    std::erase_if(asked_, [this](const Asked& asked) {
        return asked.socket == snapshot_->socket &&
               std::none_of(snapshot_->views.begin(), snapshot_->views.end(),
                            [&](const SwayView& view) { return view.pid == asked.pid; });
    });
}

void SwayWindowServices::NoteAsked(const SwayView& view) {
    const std::int32_t pid = TrustedPid(view);
    if (pid == 0)
        return;
    std::int64_t newest = 0;
    for (const SwayView& any : snapshot_->views)
        newest = std::max(newest, any.conId);
    const auto known = std::find_if(asked_.begin(), asked_.end(), [&](const Asked& asked) {
        return asked.socket == snapshot_->socket && asked.pid == pid;
    });
    // The first request stands: a window shown after it is an answer even
    // when the process is asked again.
    if (known == asked_.end())
        asked_.push_back({snapshot_->socket, pid, view.conId, newest});
}

const SwayWindowServices::Asked* SwayWindowServices::AskedBefore(const SwayView& view) {
    const std::int32_t pid = TrustedPid(view);
    if (pid == 0)
        return nullptr;
    for (const Asked& asked : asked_)
        if (asked.socket == snapshot_->socket && asked.pid == pid && view.conId > asked.newestConId)
            return &asked;
    return nullptr;
}

std::intptr_t SwayWindowServices::GetWindowLong(WindowHandle window, int index) {
    if (index != kGwlHwndParent)
        return 0;
    Call call(*this);
    const SwayView* view = Find(window);
    const Asked* asked = view != nullptr ? AskedBefore(*view) : nullptr;
    if (asked == nullptr)
        return 0;
    return static_cast<std::intptr_t>(kDesktopWindowTag |
                                      static_cast<std::uintptr_t>(asked->askedConId));
}

bool SwayWindowServices::PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t,
                                     std::intptr_t) {
    if (message != kWmClose)
        return false;
    Call call(*this);
    // Only a Wayland-native window that the compositor shows now: a
    // container ID is never given to another container, so the command
    // below reaches this window or nothing.
    const SwayView* view = Find(window);
    if (view == nullptr || snapshot_->missed)
        return false;
    SwayIpc ipc(snapshot_->socket, snapshot_->deadline);
    const auto reply =
        ipc.Request(kSwayRunCommand, "[con_id=" + std::to_string(view->conId) + "] kill");
    // A compositor that missed the deadline is not asked again in this
    // call.
    snapshot_->missed = ipc.Missed();
    if (!reply || !CommandSucceeded(*reply))
        return false;
    NoteAsked(*view);
    return true;
}

bool SwayWindowServices::IsWindowVisible(WindowHandle window) {
    Call call(*this);
    const SwayView* view = Find(window);
    return view != nullptr && view->visible;
}

std::string SwayWindowServices::GetClassName(WindowHandle window) {
    Call call(*this);
    const SwayView* view = Find(window);
    return view != nullptr ? view->appId : "";
}

} // namespace vellmark::wayland

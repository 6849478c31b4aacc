// SPDX-License-Identifier: MIT
#include "tests/wayland/SwayTree.h"

#include "platform/wayland/SwayIpc.h"
#include "tests/support/Await.h"

#include <chrono>
#include <thread>

namespace vellmark::testing {

std::vector<wayland::SwayView> SwayViewsNow(const std::string& ipcSocket) {
    // A loaded machine's compositor may take a while; the caller looks again.
    wayland::SwayIpc ipc(ipcSocket, DeadlineFromNow(std::chrono::seconds(2)));
    const auto reply = ipc.Request(wayland::kSwayGetTree, "");
    auto views = reply ? wayland::ViewsOfTree(*reply) : std::nullopt;
    return views ? *views : std::vector<wayland::SwayView>{};
}

std::optional<wayland::SwayView>
AwaitSwayView(const std::string& ipcSocket,
              const std::function<bool(const wayland::SwayView&)>& fits) {
    std::optional<wayland::SwayView> found;
    // Each look is a request to the compositor: a few a second are plenty.
    (void)AwaitWith(
        [&] {
            for (const auto& view : SwayViewsNow(ipcSocket))
                if (fits(view))
                    found = view;
            // The loop does not stop at the first match: where several views fit, the last one
            // listed is kept.
            return found.has_value();
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    // Success or running out of time shows in this value alone, so the result of the wait itself
    // is dropped.
    return found;
}

std::optional<wayland::SwayView> AwaitSwayView(const std::string& ipcSocket, pid_t pid,
                                               const std::string& appId) {
    // Capturing by reference holds because the wait is over before this call returns.
    return AwaitSwayView(ipcSocket, [&](const wayland::SwayView& view) {
        return view.pid == pid && view.appId == appId;
    });
}

} // namespace vellmark::testing

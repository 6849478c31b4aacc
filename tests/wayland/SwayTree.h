// SPDX-License-Identifier: MIT
// What a test sees of sway's windows through its IPC socket, and waiting
// for a window to show there.
#pragma once

#include "platform/wayland/SwayViews.h"

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vellmark::testing {

std::vector<wayland::SwayView> SwayViewsNow(const std::string& ipcSocket);
// Waits until sway lists a view that fits; the view, or nothing in time.
std::optional<wayland::SwayView>
AwaitSwayView(const std::string& ipcSocket,
              const std::function<bool(const wayland::SwayView&)>& fits);
// A view of the process with the given application ID.
std::optional<wayland::SwayView> AwaitSwayView(const std::string& ipcSocket, pid_t pid,
                                               const std::string& appId);

} // namespace vellmark::testing

// SPDX-License-Identifier: MIT
#include "platform/x11/X11Displays.h"

#include "platform/x11/ListenerName.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vellmark::x11 {

namespace {

constexpr int kSlotShift = 32;
constexpr std::uintptr_t kXWindowMask = 0x1FFFFFFFU;
constexpr std::size_t kMostDisplays = 0xFFFF;
// How long a display that could not be reached is left alone.
constexpr std::chrono::seconds kRetryAfter{5};

// The local display that $DISPLAY names (":N", "unix:N", with or without a
// screen), as ":N"; "" when it names none.
std::string LocalDisplayOfVariable() {
    const char* variable = std::getenv("DISPLAY");
    std::string_view name = variable ? variable : "";
    if (name.starts_with("unix:"))
        name.remove_prefix(4);
    if (!name.starts_with(':'))
        return {};
    name.remove_prefix(1);
    name = name.substr(0, name.find('.'));
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos)
        return {};
    return ":" + std::string(name);
}

} // namespace

X11Displays::X11Displays(ClientProcesses* clients) : clients_(clients) {
    displays_.push_back({"", std::make_unique<X11WindowServices>(clients_), {}});
}

void X11Displays::Include(std::string_view listenerName) {
    const auto number = DisplayNumberOfListener(listenerName);
    if (!number || number->size() > 5 || displays_.size() > kMostDisplays)
        return;
    const std::string name = ":" + std::string(*number);
    if (std::none_of(displays_.begin(), displays_.end(),
                     [&](const Display& display) { return display.name == name; }))
        displays_.push_back({name, std::make_unique<X11WindowServices>(name, clients_), {}});
}

bool X11Displays::Gives(WindowHandle window) const {
    return Route(window).services != nullptr;
}

X11Displays::Routed X11Displays::Route(WindowHandle window) const {
    const std::uint64_t slot = static_cast<std::uint64_t>(window.value) >> kSlotShift;
    const WindowHandle xWindow{window.value & kXWindowMask};
    if (slot >= displays_.size() || xWindow.value == 0 ||
        (window.value & ~(kXWindowMask | (~std::uintptr_t{0} << kSlotShift))) != 0)
        return {};
    return {displays_[slot].services.get(), xWindow, slot};
}

void X11Displays::EnumWindows(const std::function<bool(WindowHandle)>& callback) {
    const std::string ownLocal = LocalDisplayOfVariable();
    const auto now = Clock::now();
    bool goOn = true;
    for (std::size_t slot = 0; goOn && slot < displays_.size(); ++slot) {
        Display& display = displays_[slot];
        // $DISPLAY's display is listed once, under its own handles.
        if (slot != 0 && (display.name == ownLocal || now < display.retryAt))
            continue;
        const std::uintptr_t tag = static_cast<std::uintptr_t>(slot) << kSlotShift;
        display.services->EnumWindows(
            [&](WindowHandle window) { return goOn = callback(WindowHandle{tag | window.value}); });
        if (slot != 0 && !display.services->Reachable())
            display.retryAt = now + kRetryAfter;
    }
}

std::uint32_t X11Displays::GetWindowThreadProcessId(WindowHandle window, std::int32_t* processID) {
    const Routed routed = Route(window);
    if (!routed.services) {
        if (processID)
            *processID = 0;
        return 0;
    }
    return routed.services->GetWindowThreadProcessId(routed.window, processID);
}

std::intptr_t X11Displays::GetWindowLong(WindowHandle window, int index) {
    const Routed routed = Route(window);
    if (!routed.services)
        return 0;
    const std::intptr_t owner = routed.services->GetWindowLong(routed.window, index);
    if (owner == 0)
        return 0;
    return static_cast<std::intptr_t>((routed.slot << kSlotShift) |
                                      static_cast<std::uintptr_t>(owner));
}

bool X11Displays::PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) {
    const Routed routed = Route(window);
    return routed.services && routed.services->PostMessage(routed.window, message, wParam, lParam);
}

bool X11Displays::IsWindowVisible(WindowHandle window) {
    const Routed routed = Route(window);
    return routed.services && routed.services->IsWindowVisible(routed.window);
}

std::string X11Displays::GetClassName(WindowHandle window) {
    const Routed routed = Route(window);
    return routed.services ? routed.services->GetClassName(routed.window) : std::string();
}

} // namespace vellmark::x11

// SPDX-License-Identifier: MIT
#include "platform/x11/WindowTree.h"

#include "platform/x11/WindowProperties.h"
#include "platform/x11/XErrorTrap.h"
#include "platform/x11/XFreed.h"

#include <algorithm>
#include <cstddef>

namespace vellmark::x11 {

namespace {

// Frames of reparenting window managers hold the client one to three levels
// down.
constexpr int kClientSearchDepth = 3;
constexpr std::size_t kClientSearchWindows = 64;

} // namespace

std::vector<Window> ChildWindows(Display* display, Window window) {
    XErrorTrap trap(display);
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    const Status status = XQueryTree(display, window, &root, &parent, &children, &count);
    const XFreed<Window> owned(children);
    if (!status || !children)
        return {};
    return std::vector<Window>(children, children + count);
}

std::vector<Window> TopLevelWindows(Display* display) {
    std::vector<Window> windows;
    for (int screen = 0; screen < ScreenCount(display); ++screen) {
        std::vector<Window> children = ChildWindows(display, RootWindow(display, screen));
        windows.insert(windows.end(), children.rbegin(), children.rend());
    }
    return windows;
}

Window ClientWindowOf(Display* display, Window topLevel, Atom wmState) {
    if (HasProperty(display, topLevel, wmState))
        return topLevel;
    std::vector<Window> level{topLevel};
    std::size_t looked = 0;
    for (int depth = 0; depth < kClientSearchDepth && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (const Window window : level) {
            for (const Window child : ChildWindows(display, window)) {
                if (looked++ == kClientSearchWindows)
                    return topLevel;
                if (HasProperty(display, child, wmState))
                    return child;
                next.push_back(child);
            }
        }
        level = std::move(next);
    }
    return topLevel;
}

} // namespace vellmark::x11

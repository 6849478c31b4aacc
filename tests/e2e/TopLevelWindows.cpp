// SPDX-License-Identifier: MIT
#include "tests/e2e/TopLevelWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <memory>
#include <set>

namespace vellmark::testing {

namespace {

using Connection = std::unique_ptr<Display, int (*)(Display*)>;

Connection Connect(const std::string& display) {
    return Connection(XOpenDisplay(display.c_str()), XCloseDisplay);
}

// The mapped top-level window with this title; 0 when there is none.
Window FindWindowTitled(Display* connection, const std::string& title) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(connection, children[i], &name) && name != nullptr) {
            XWindowAttributes attributes{};
            if (title == name && XGetWindowAttributes(connection, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

bool HasWindowTitled(const std::string& display, const std::string& title) {
    const Connection connection = Connect(display);
    return connection && FindWindowTitled(connection.get(), title) != 0;
}

bool HasPaintedWindowTitled(const std::string& display, const std::string& title) {
    const Connection connection = Connect(display);
    if (!connection)
        return false;
    const Window window = FindWindowTitled(connection.get(), title);
    XWindowAttributes attributes{};
    if (window == 0 || !XGetWindowAttributes(connection.get(), window, &attributes))
        return false;
    // Read from the root window, the part of the window on the screen: a
    // read of a window that the screen does not wholly show fails.
    const Window rootWindow = DefaultRootWindow(connection.get());
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(connection.get(), window, rootWindow, 0, 0, &left, &top, &child);
    const int right = std::min(left + attributes.width, DisplayWidth(connection.get(), 0));
    const int bottom = std::min(top + attributes.height, DisplayHeight(connection.get(), 0));
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (right <= left || bottom <= top)
        return false;
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    const std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(connection.get(), rootWindow, left, top, static_cast<unsigned>(right - left),
                  static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap),
        destroy);
    if (!image)
        return false;
    // The server's root pattern, which a window shows before it is painted,
    // has two colours; what the toolkit draws (a face, a frame, text) more.
    std::set<unsigned long> colours;
    for (int y = 0; y < bottom - top; ++y) {
        for (int x = 0; x < right - left; ++x) {
            colours.insert(XGetPixel(image.get(), x, y));
            if (colours.size() > 2)
                return true;
        }
    }
    return false;
}

} // namespace vellmark::testing

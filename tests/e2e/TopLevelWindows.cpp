// SPDX-License-Identifier: MIT
#include "tests/e2e/TopLevelWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <memory>

namespace vellmark::testing {

bool HasWindowTitled(const std::string& display, const std::string& title) {
    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display.c_str()),
                                                                 XCloseDisplay);
    if (!connection)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(connection.get(), DefaultRootWindow(connection.get()), &root, &parent,
                    &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(connection.get(), children[i], &name) && name != nullptr) {
            XWindowAttributes attributes{};
            found = title == name &&
                    XGetWindowAttributes(connection.get(), children[i], &attributes) &&
                    attributes.map_state == IsViewable;
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace vellmark::testing

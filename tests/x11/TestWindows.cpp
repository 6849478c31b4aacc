// SPDX-License-Identifier: MIT
#include "tests/x11/TestWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdexcept>

namespace vellmark::testing {

// Makes and changes X windows over a connection that display_ owns and CloseDisplay closes. Each
// method that changes windows ends with XSync, because Xlib only buffers requests: without it, the
// code under test could look from its own connection before the server has acted. Closing the
// connection destroys the windows made on it, so the object has to live as long as the checks on
// them.
void TestWindows::CloseDisplay::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

TestWindows::TestWindows(const std::string& displayName)
    : display_(XOpenDisplay(displayName.c_str())) {
    if (!display_)
        throw std::runtime_error("cannot open " + displayName);
}

TestWindows::~TestWindows() = default;

unsigned long TestWindows::MakeWindow() {
    Display* display = display_.get();
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
    XClassHint hint{const_cast<char*>("gone"), const_cast<char*>("Gone")};
    XSetClassHint(display, window, &hint);
    XSetTransientForHint(display, window, DefaultRootWindow(display));
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

void TestWindows::Destroy(unsigned long window) {
    XDestroyWindow(display_.get(), window);
    XSync(display_.get(), False);
}

unsigned long TestWindows::Frame(unsigned long client) {
    Display* display = display_.get();
    const Window frame =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 80, 60, 0, 0, 0);
    const Window decoration = XCreateSimpleWindow(display, frame, 0, 0, 80, 60, 0, 0, 0);
    // The client becomes a grandchild of the frame, below decoration, so looking at the frame's
    // direct children alone does not find it.
    XReparentWindow(display, client, decoration, 0, 10);
    XSync(display, False);
    return frame;
}

void TestWindows::SetWmState(unsigned long window) {
    Display* display = display_.get();
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits; a 32-bit element
    // type would be misread there.
    const long state[2] = {NormalState, None};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    XSync(display, False);
}

} // namespace vellmark::testing

namespace vellmark::testing {

std::vector<unsigned long> TestWindows::MakeFamily(int children) {
    Display* display = display_.get();
    const Window top =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 80, 60, 0, 0, 0);
    std::vector<unsigned long> family{top};
    for (int i = 0; i < children; ++i) {
        // A new window goes on top of its siblings, so the order of creation is the stacking order
        // and family[1] is the lowest child.
        const Window child = XCreateSimpleWindow(display, top, 0, 0, 8, 8, 0, 0, 0);
        XCreateSimpleWindow(display, child, 0, 0, 4, 4, 0, 0, 0);
        family.push_back(child);
    }
    XMapWindow(display, top);
    XSync(display, False);
    return family;
}

} // namespace vellmark::testing

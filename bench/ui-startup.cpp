// SPDX-License-Identifier: MIT
// Start-up to the first painted window: vellmark-procmgr next to the
// minimal Qt list of bench/, each started several times on an Xvfb of our
// own (black root, so an unpainted window is one colour) over about as
// many processes as the first argument says (children of our own of the
// third argument's kind make up the rest), the two taken in turn (A B A B
// ...) after a warm-up round. The clock runs from the start of the
// program until a mapped top-level window of its process ID shows more
// than one colour. Prints one line of the median, lowest and highest of
// each, in milliseconds:
//   startup PROCESSES KIND PROGRAM(3) MINIMAL(3)
#include "Measure.h"
#include "PausedChildren.h"
#include "tests/x11/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace vellmark::bench;

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
struct XFreer {
    void operator()(void* data) const { XFree(data); }
};

long WindowPid(Display* display, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success)
        return -1;
    const std::unique_ptr<unsigned char, XFreer> owned(data);
    if (type != XA_CARDINAL || format != 32 || count != 1)
        return -1;
    return static_cast<long>(*reinterpret_cast<unsigned long*>(data));
}

bool ShowsMoreThanOneColour(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    const std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap));
    if (!image)
        return false;
    const unsigned long first = XGetPixel(image.get(), 0, 0);
    for (int y = 0; y < attributes.height; y += 2) {
        for (int x = 0; x < attributes.width; x += 2) {
            if (XGetPixel(image.get(), x, y) != first)
                return true;
        }
    }
    return false;
}

// Whether a top-level window of `pid` has been painted.
bool Painted(Display* display, pid_t pid, Atom pidAtom) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    const std::unique_ptr<Window, XFreer> owned(children);
    for (unsigned int i = 0; i < count; ++i) {
        if (WindowPid(display, children[i], pidAtom) == pid &&
            ShowsMoreThanOneColour(display, children[i]))
            return true;
    }
    return false;
}

// Milliseconds from the start of `path` to its first painted window; -1
// when none shows within 30 s.
double TimeToFirstPaint(Display* display, const char* path, Atom pidAtom) {
    const auto start = Clock::now();
    Started program(SpawnQuiet({path}));
    if (program.Pid() < 0)
        return -1;
    while (MsSince(start) < 30000) {
        if (Painted(display, program.Pid(), pidAtom))
            return MsSince(start);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const int total = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    const std::string kind = argc > 3 ? argv[3] : "small";
    const PausedChildren children(ExtraFor(total), KindNamed(kind));
    vellmark::testing::XvfbServer server({"-br"});
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    XSetErrorHandler(IgnoreErrors);
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "cannot open %s\n", server.DisplayName().c_str());
        return 1;
    }
    const Atom pidAtom = XInternAtom(display.get(), "_NET_WM_PID", False);
    const int processes = ProcessCount();
    const auto spreads = Interleaved(
        runs, {[&] { return TimeToFirstPaint(display.get(), VELLMARK_PROGRAM, pidAtom); },
               [&] { return TimeToFirstPaint(display.get(), VELLMARK_MINIMAL_QT_LIST, pidAtom); }});
    std::printf("startup %d %s %s %s\n", processes, kind.c_str(), Triple(spreads[0]).c_str(),
                Triple(spreads[1]).c_str());
    return 0;
}

// SPDX-License-Identifier: MIT
// A small X client for the window tests. It makes a top-level window (and,
// on request, a window owned by it), sets the usual properties, prints
// "ready <window> [<owned window>]" once the server has them, and then waits
// for WM_DELETE_WINDOW: it exits with kMainClosed or kOwnedClosed, or with
// --on-delete=ignore prints "ignored <window>" and runs on.
//
// Options:
//   --unmapped              the main window is not mapped
//   --owned                 also a mapped window, transient for the main one
//   --main-closable=no      the main window does not take WM_DELETE_WINDOW
//   --on-delete=ignore      do not exit on WM_DELETE_WINDOW
//   --pid=N | --pid=none    the _NET_WM_PID written (default: our own)
//   --machine=NAME          the WM_CLIENT_MACHINE written (default: this host)
//   --fork                  once ready, forks: the parent exits, and the child
//                           goes on with the parent's connection and windows
//   --set=NAME:TYPE:FORMAT:DATA
//                           writes a property of the main window, after the
//                           usual ones; DATA is text for format 8 (\0 is a
//                           NUL), else comma-separated numbers or atom names
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMainClosed = 40;
constexpr int kOwnedClosed = 41;
constexpr int kBadUsage = 2;

struct Options {
    bool mapped = true;
    bool owned = false;
    bool mainClosable = true;
    bool exitOnDelete = true;
    bool forkWhenReady = false;
    std::string pid = std::to_string(getpid());
    std::string machine;
    std::vector<std::string> properties;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    options.machine = host;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--unmapped")
            options.mapped = false;
        else if (argument == "--owned")
            options.owned = true;
        else if (argument == "--main-closable=no")
            options.mainClosable = false;
        else if (argument == "--on-delete=ignore")
            options.exitOnDelete = false;
        else if (argument == "--fork")
            options.forkWhenReady = true;
        else if (StartsWith(argument, "--pid="))
            options.pid = argument.substr(6);
        else if (StartsWith(argument, "--machine="))
            options.machine = argument.substr(10);
        else if (StartsWith(argument, "--set="))
            options.properties.push_back(argument.substr(6));
        else {
            std::fprintf(stderr, "unknown option %s\n", argument.c_str());
            std::exit(kBadUsage);
        }
    }
    return options;
}

std::vector<std::string> Split(const std::string& text, char separator, std::size_t maxParts) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() + 1 < maxParts) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos)
            break;
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

Atom AtomNamed(Display* display, const std::string& name) {
    return XInternAtom(display, name.c_str(), False);
}

void SetText(Display* display, Window window, Atom property, Atom type, const std::string& text) {
    XChangeProperty(display, window, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
}

void SetValues32(Display* display, Window window, Atom property, Atom type,
                 const std::vector<long>& values) {
    XChangeProperty(display, window, property, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

// NAME:TYPE:FORMAT:DATA, as the usage above says.
void SetPropertyFromText(Display* display, Window window, const std::string& assignment) {
    const auto parts = Split(assignment, ':', 4);
    if (parts.size() != 4) {
        std::fprintf(stderr, "bad --set %s\n", assignment.c_str());
        std::exit(kBadUsage);
    }
    const Atom property = AtomNamed(display, parts[0]);
    const Atom type = AtomNamed(display, parts[1]);
    const int format = std::atoi(parts[2].c_str());
    if (format == 8) {
        std::string text;
        for (std::size_t i = 0; i < parts[3].size(); ++i) {
            if (parts[3].compare(i, 2, "\\0") == 0) {
                text += '\0';
                ++i;
            } else {
                text += parts[3][i];
            }
        }
        SetText(display, window, property, type, text);
        return;
    }
    std::vector<long> values;
    if (!parts[3].empty()) {
        for (const auto& item : Split(parts[3], ',', SIZE_MAX)) {
            char* end = nullptr;
            const long number = std::strtol(item.c_str(), &end, 0);
            values.push_back(end && *end == '\0' ? number
                                                 : static_cast<long>(AtomNamed(display, item)));
        }
    }
    if (format == 16) {
        std::vector<short> shorts(values.begin(), values.end());
        XChangeProperty(display, window, property, type, 16, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(shorts.data()),
                        static_cast<int>(shorts.size()));
    } else {
        SetValues32(display, window, property, type, values);
    }
}

Window MakeWindow(Display* display, const Options& options, const std::string& className,
                  bool closable) {
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 48, 0, 0, 0);
    SetText(display, window, XA_WM_CLASS, XA_STRING,
            std::string("vellmark-client\0", 16) + className + '\0');
    SetText(display, window, AtomNamed(display, "WM_CLIENT_MACHINE"), XA_STRING, options.machine);
    if (options.pid != "none")
        SetValues32(display, window, AtomNamed(display, "_NET_WM_PID"), XA_CARDINAL,
                    {std::atol(options.pid.c_str())});
    if (closable) {
        Atom deleteWindow = AtomNamed(display, "WM_DELETE_WINDOW");
        XSetWMProtocols(display, window, &deleteWindow, 1);
    }
    return window;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return kBadUsage;
    }
    const Atom wmProtocols = AtomNamed(display, "WM_PROTOCOLS");
    const Atom deleteWindow = AtomNamed(display, "WM_DELETE_WINDOW");

    const Window main = MakeWindow(display, options, "VellmarkClient", options.mainClosable);
    for (const auto& assignment : options.properties)
        SetPropertyFromText(display, main, assignment);
    if (options.mapped)
        XMapWindow(display, main);
    Window owned = None;
    if (options.owned) {
        owned = MakeWindow(display, options, "VellmarkOwned", true);
        XSetTransientForHint(display, owned, main);
        XMapWindow(display, owned);
    }
    XSync(display, False);
    if (owned != None)
        std::printf("ready %lu %lu\n", main, owned);
    else
        std::printf("ready %lu\n", main);
    std::fflush(stdout);
    if (options.forkWhenReady && fork() != 0)
        _exit(0);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != ClientMessage || event.xclient.message_type != wmProtocols ||
            static_cast<Atom>(event.xclient.data.l[0]) != deleteWindow)
            continue;
        if (options.exitOnDelete)
            return event.xclient.window == owned ? kOwnedClosed : kMainClosed;
        std::printf("ignored %lu\n", event.xclient.window);
        std::fflush(stdout);
    }
}

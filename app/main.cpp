// SPDX-License-Identifier: MIT
// vellmark-procmgr: shows the main window and runs until it is closed.
#include "app/linux/SessionBus.h"
#include "ending/EndingUi.h"
#include "platform/Display.h"
#include "platform/NativeSystem.h"
#include "ui/qt/FProcMgr.h"
#include "ui/qt/QtEndingUi.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The display systems that a list of Qt platforms ("wayland;xcb", a name
// with ":options") names; any other platform needs no display of ours.
struct NamedDisplays {
    bool x11 = false;
    bool wayland = false;
    bool other = false;
};

NamedDisplays DisplaysOf(std::string_view platforms) {
    NamedDisplays named;
    while (!platforms.empty()) {
        const std::size_t end = platforms.find(';');
        std::string_view name = platforms.substr(0, end);
        name = name.substr(0, name.find(':'));
        if (name == "xcb")
            named.x11 = true;
        else if (name.starts_with("wayland"))
            named.wayland = true;
        else if (!name.empty())
            named.other = true;
        platforms = end == std::string_view::npos ? "" : platforms.substr(end + 1);
    }
    return named;
}

constexpr char kUsage[] =
    "Usage: vellmark-procmgr [--help | --version] [Qt options]\n"
    "Lists the running processes with their memory use, and ends the selected\n"
    "one gracefully: its windows are asked to close first, and a dialog offers\n"
    "to end it at once when it has not ended after a bounded wait.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the program's version and exit\n"
    "\n"
    "See vellmark-procmgr(1) for the environment variables it reads.\n";

// --help and --version are answered without opening any display; the
// other arguments are Qt's.
std::optional<int> AnswerOwnOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("vellmark-procmgr %s\n", VELLMARK_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (const auto answered = AnswerOwnOption(argc, argv))
        return *answered;
    // Before any file is kept open on a process.
    vellmark::RaiseOpenFileLimit();
    // The processes are read while Qt starts; the window's first list
    // takes what was read.
    vellmark::LookAheadAtProcesses();
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const bool qtChooses = chosen == nullptr || *chosen == '\0';
    const NamedDisplays named = qtChooses ? NamedDisplays{true, true} : DisplaysOf(chosen);
    // Qt aborts the program when its platform cannot connect, so the
    // displays are tried first. The X connection is held until Qt has its
    // own: see DisplayConnection.
    std::optional<vellmark::DisplayConnection> display;
    if (named.x11 && !display.emplace().Connected())
        display.reset();
    const bool wayland = !display && named.wayland && vellmark::WaylandCompositorListens();
    if (!named.other && !display && !wayland) {
        std::fputs("vellmark-procmgr: cannot open the display; set DISPLAY to an X server or "
                   "WAYLAND_DISPLAY to a Wayland compositor.\n",
                   stderr);
        return 1;
    }
    // Without an X server, Qt's own choice (X11 unless the session says
    // Wayland) would fail: it is told to draw on Wayland.
    std::vector<char*> arguments(argv, argv + argc);
    char platformOption[] = "-platform";
    char waylandPlatform[] = "wayland";
    if (wayland && qtChooses)
        arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), {platformOption, waylandPlatform});
    int argumentCount = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    vellmark::GoWithoutAMissingSessionBus();
    QApplication application(argumentCount, arguments.data());
    display.reset();
    vellmark::FProcMgr window;
    vellmark::QtEndingUi endingUi(&window);
    const vellmark::ScopedEndingUi installed(endingUi);
    window.show();
    return application.exec();
}

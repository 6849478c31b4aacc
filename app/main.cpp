// SPDX-License-Identifier: MIT
// vellmark-procmgr: shows the main window and runs until it is closed.
#include "app/linux/SessionBus.h"
#include "ending/EndingUi.h"
#include "platform/Display.h"
#include "ui/qt/FProcMgr.h"
#include "ui/qt/QtEndingUi.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Qt's X11 platform aborts the program when it cannot connect, so the
// connection is tried first, unless another platform has been chosen.
bool NeedsX11() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform == nullptr || *platform == '\0' ||
           std::string_view(platform).starts_with("xcb");
}

} // namespace

int main(int argc, char** argv) {
    // Held until Qt has connected: see DisplayConnection.
    std::optional<vellmark::DisplayConnection> display;
    if (NeedsX11() && !display.emplace().Connected()) {
        std::fputs("vellmark-procmgr: cannot open the display; set DISPLAY to an X server.\n",
                   stderr);
        return 1;
    }
    vellmark::GoWithoutAMissingSessionBus();
    QApplication application(argc, argv);
    display.reset();
    vellmark::QtEndingUi endingUi;
    const vellmark::ScopedEndingUi installed(endingUi);
    vellmark::FProcMgr window;
    window.show();
    return application.exec();
}

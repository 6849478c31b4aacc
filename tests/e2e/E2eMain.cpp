// SPDX-License-Identifier: MIT
// The end-to-end tests run on an X server of their own: Xvfb comes up
// before the QApplication, which then uses Qt's X11 platform on it.
#include "app/linux/SessionBus.h"
#include "tests/x11/XvfbServer.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace vellmark::testing {
XvfbServer* e2eServer = nullptr;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    vellmark::testing::XvfbServer server;
    vellmark::testing::e2eServer = &server;
    qputenv("DISPLAY", server.DisplayName().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // As the program does: no session bus started for the test's own windows.
    vellmark::GoWithoutAMissingSessionBus();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

// SPDX-License-Identifier: MIT
// Saves pictures of the windows, for a person to look at: the main window
// with the machine's processes, and the dialog in each prompt mode.
#include "ui/qt/FNotResponding.h"
#include "ui/qt/FProcMgr.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vellmark {
namespace {

void Save(QWidget& window, const QString& name) {
    ASSERT_TRUE(QDir().mkpath(VELLMARK_SCREENSHOTS));
    const QString path = QString(VELLMARK_SCREENSHOTS) + "/" + name + ".png";
    EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
}

TEST(Screenshots, MainWindow) {
    FProcMgr window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Timer1_Timer();
    Save(window, "main-window");
    window.windowIcon().pixmap(32).save(QString(VELLMARK_SCREENSHOTS) + "/main-window-icon.png");
}

TEST(Screenshots, DialogInEachMode) {
    for (const int prompt : {0, 1, 2}) {
        FNotResponding dialog;
        dialog.SetPrompt(prompt);
        dialog.SetTaskName("Example");
        dialog.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (int tick = 0; tick < 7; ++tick)
            dialog.Timer1_Timer();
        Save(dialog, QString("end-program-mode-%1").arg(prompt));
    }
}

} // namespace
} // namespace vellmark

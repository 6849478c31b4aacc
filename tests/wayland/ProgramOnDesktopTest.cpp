// SPDX-License-Identifier: MIT
// The main window and its "End Program" dialog drawn through Wayland on a
// headless desktop of the test's own (built once for weston, which leaves
// the window frames to the toolkit, and once for KWin, which draws its
// own): the dialog is a transient of the main window, of a fixed size that
// a maximize request keeps, and a picture of both goes to the screenshots
// folder.
#include "ending/MTermProc.h"
#include "platform/linux/LinuxSystem.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/support/Await.h"
#include "tests/wayland/WaylandPrograms.h"
#include "ui/qt/FNotResponding.h"
#include "ui/qt/FProcMgr.h"

#include <QApplication>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace vellmark {
namespace {

#ifdef VELLMARK_ON_KWIN
constexpr auto kDesktop = testing::CompositorKind::kKWin;
constexpr char kPicture[] = "kwin-end-program.png";
// KWin offers no maximizing of a window of a fixed size.
constexpr bool kMaximizesFixedSizes = false;
#else
constexpr auto kDesktop = testing::CompositorKind::kWeston;
constexpr char kPicture[] = "weston-end-program.png";
constexpr bool kMaximizesFixedSizes = true;
#endif

testing::HeadlessCompositor* desktop = nullptr;

// What the dialog's window tells the desktop, once it has drawn it.
struct Seen {
    bool transientOfOwner = false;
    bool fixedSize = false;
    bool keptItsSize = !kMaximizesFixedSizes;
};

Seen LookAt(FNotResponding& dialog, QWidget& owner) {
    Seen seen;
    QWindow& window = *dialog.windowHandle();
    seen.transientOfOwner = window.transientParent() == owner.windowHandle();
    seen.fixedSize =
        window.minimumSize() == window.maximumSize() && window.minimumSize() == dialog.size();
    // What a frame's maximize button asks for, where the desktop grants
    // it: the size stays.
    if (kMaximizesFixedSizes) {
        const QSize designed = dialog.size();
        window.setWindowStates(Qt::WindowMaximized);
        const bool maximized =
            testing::AwaitWith([&] { return window.windowStates().testFlag(Qt::WindowMaximized); },
                               [] { QApplication::processEvents(QEventLoop::AllEvents, 20); });
        seen.keptItsSize = maximized && dialog.size() == designed;
    }
    return seen;
}

TEST(OnDesktop, TheDialogIsAFixedSizeTransientOfTheMainWindow) {
    if (!desktop->Started())
        GTEST_SKIP() << "a headless desktop cannot start here: " << desktop->Reason();
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    FProcMgr window;
    window.show();
    // Answered with "&End Now" once both windows are exposed and the
    // desktop has drawn the dialog: the lime of its computer's pulse trace.
    Seen seen;
    testing::PicturedDialogUi ui(
        [&](FNotResponding& dialog) {
            return dialog.windowHandle() != nullptr && dialog.windowHandle()->isExposed() &&
                   window.windowHandle()->isExposed();
        },
        [] { return testing::PictureShowing(*desktop, kPicture, 0x00FF00); },
        [&](FNotResponding& dialog) {
            seen = LookAt(dialog, window);
            dialog.EndNowButton().click();
        },
        &window);
    ScopedEndingUi installedUi(ui);
    testing::ChildGroup children;
    const pid_t child = children.Start("/bin/sh", {"-c", "trap '' TERM; exec sleep 60"});
    ASSERT_TRUE(testing::AwaitSleepingIn(child, "/bin/sleep"));
    EXPECT_TRUE(MTermProc::EndProcess(child, 300, "sleep", {}));
    EXPECT_TRUE(ui.pictured);
    EXPECT_TRUE(seen.transientOfOwner);
    EXPECT_TRUE(seen.fixedSize);
    EXPECT_TRUE(seen.keptItsSize);
}

} // namespace
} // namespace vellmark

int main(int argc, char** argv) {
    return vellmark::testing::RunTestsOnCompositor(argc, argv, vellmark::kDesktop,
                                                   vellmark::desktop,
                                                   vellmark::testing::Drawing::kAsUsersSeeIt);
}

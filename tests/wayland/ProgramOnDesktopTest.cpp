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
#include "ui/qt/QtEndingUi.h"

#include <QApplication>
#include <QPushButton>
#include <QWindow>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>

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

// The dialog answered once the desktop shows it: a picture, what its window
// tells the compositor, then "&End Now".
class AnsweringEndingUi : public EndingUi {
public:
    explicit AnsweringEndingUi(QWidget& owner) : qt_(&owner), owner_(owner) {}

    std::unique_ptr<EndProgramDialog> CreateEndProgramDialog() override {
        auto dialog = qt_.CreateEndProgramDialog();
        dialog_ = dynamic_cast<FNotResponding*>(dialog.get());
        return dialog;
    }
    void PumpEvents() override {
        qt_.PumpEvents();
        if (answered_ || dialog_ == nullptr || !dialog_->windowHandle() ||
            !dialog_->windowHandle()->isExposed() || !owner_.windowHandle()->isExposed())
            return;
        // Pictures are tried until the desktop has drawn them; one that
        // cannot be taken in time fails the test, which still answers.
        if (!shownSince_)
            shownSince_ = std::chrono::steady_clock::now();
        // The lime of the computer's pulse trace: drawn once the dialog is.
        pictured = testing::PictureShowing(*desktop, kPicture, 0x00FF00);
        if (!pictured && std::chrono::steady_clock::now() - *shownSince_ < std::chrono::seconds(30))
            return;
        answered_ = true;
        QWindow& window = *dialog_->windowHandle();
        transientOfOwner = window.transientParent() == owner_.windowHandle();
        fixedSize =
            window.minimumSize() == window.maximumSize() && window.minimumSize() == dialog_->size();
        // What a frame's maximize button asks for, where the desktop
        // grants it: the size stays.
        if (kMaximizesFixedSizes) {
            const QSize designed = dialog_->size();
            window.setWindowStates(Qt::WindowMaximized);
            const bool maximized = testing::AwaitWith(
                [&] { return window.windowStates().testFlag(Qt::WindowMaximized); },
                [] { QApplication::processEvents(QEventLoop::AllEvents, 20); });
            keptItsSize = maximized && dialog_->size() == designed;
        }
        dialog_->EndNowButton().click();
    }

    bool pictured = false;
    bool transientOfOwner = false;
    bool fixedSize = false;
    bool keptItsSize = !kMaximizesFixedSizes;

private:
    QtEndingUi qt_;
    QWidget& owner_;
    FNotResponding* dialog_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> shownSince_;
    bool answered_ = false;
};

TEST(OnDesktop, TheDialogIsAFixedSizeTransientOfTheMainWindow) {
    if (!desktop->Started())
        GTEST_SKIP() << "a headless desktop cannot start here: " << desktop->Reason();
    linux_backend::LinuxSystem system;
    ScopedSystem installed(system);
    FProcMgr window;
    window.show();
    AnsweringEndingUi ui(window);
    ScopedEndingUi installedUi(ui);
    testing::ChildGroup children;
    const pid_t child = children.Start("/bin/sh", {"-c", "trap '' TERM; exec sleep 60"});
    ASSERT_TRUE(testing::AwaitSleepingIn(child, "/bin/sleep"));
    EXPECT_TRUE(MTermProc::EndProcess(child, 300, "sleep", {}));
    EXPECT_TRUE(ui.pictured);
    EXPECT_TRUE(ui.transientOfOwner);
    EXPECT_TRUE(ui.fixedSize);
    EXPECT_TRUE(ui.keptItsSize);
}

} // namespace
} // namespace vellmark

int main(int argc, char** argv) {
    return vellmark::testing::RunTestsOnCompositor(argc, argv, vellmark::kDesktop,
                                                   vellmark::desktop,
                                                   vellmark::testing::Drawing::kAsUsersSeeIt);
}

// SPDX-License-Identifier: MIT
// The main window and its "End Program" dialog drawn through Wayland on a
// headless weston, which leaves the window frames to the toolkit: the
// dialog is a transient of the main window, weston places it by that
// window, its size stays fixed when maximized, and a picture of both goes
// to the screenshots folder.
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

testing::HeadlessCompositor* weston = nullptr;

// The dialog answered once weston shows it: a picture, what its window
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
        // Pictures are tried until weston has drawn the windows; one that
        // cannot be taken in time fails the test, which still answers.
        if (!shownSince_)
            shownSince_ = std::chrono::steady_clock::now();
        // The lime of the computer's pulse trace: drawn once the dialog is.
        pictured = testing::PictureShowing(*weston, "weston-end-program.png", 0x00FF00);
        if (!pictured && std::chrono::steady_clock::now() - *shownSince_ < std::chrono::seconds(30))
            return;
        answered_ = true;
        QWindow& window = *dialog_->windowHandle();
        transientOfOwner = window.transientParent() == owner_.windowHandle();
        fixedSize =
            window.minimumSize() == window.maximumSize() && window.minimumSize() == dialog_->size();
        // What the frame's maximize button asks for: weston's answer keeps
        // the fixed size.
        const QSize designed = dialog_->size();
        window.setWindowStates(Qt::WindowMaximized);
        maximized =
            testing::AwaitWith([&] { return window.windowStates().testFlag(Qt::WindowMaximized); },
                               [] { QApplication::processEvents(QEventLoop::AllEvents, 20); });
        keptItsSize = dialog_->size() == designed;
        dialog_->EndNowButton().click();
    }

    bool pictured = false;
    bool transientOfOwner = false;
    bool fixedSize = false;
    bool maximized = false;
    bool keptItsSize = false;

private:
    QtEndingUi qt_;
    QWidget& owner_;
    FNotResponding* dialog_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> shownSince_;
    bool answered_ = false;
};

TEST(OnWeston, TheDialogIsAFixedSizeTransientOfTheMainWindow) {
    if (!weston->Started())
        GTEST_SKIP() << "a headless weston cannot start here: " << weston->Reason();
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
    EXPECT_TRUE(ui.maximized);
    EXPECT_TRUE(ui.keptItsSize);
}

} // namespace
} // namespace vellmark

int main(int argc, char** argv) {
    return vellmark::testing::RunTestsOnCompositor(
        argc, argv, vellmark::testing::CompositorKind::kWeston, vellmark::weston,
        vellmark::testing::Drawing::kAsUsersSeeIt);
}

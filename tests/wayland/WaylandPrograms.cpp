// SPDX-License-Identifier: MIT
#include "tests/wayland/WaylandPrograms.h"

#include "tests/support/Await.h"
#include "ui/qt/FNotResponding.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace vellmark::testing {

namespace {

// Under the leak checker every program draws into shared memory: the EGL
// driver's leak at its unloading cannot be told apart from ours.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kLeaksAreChecked = true;
#else
constexpr bool kLeaksAreChecked = false;
#endif

} // namespace

// The order matters: GoogleTest takes its own flags out of argv first, and the environment must be
// complete before QApplication is constructed, since Qt picks its platform there.
int RunTestsOnCompositor(int argc, char** argv, CompositorKind kind,
                         HeadlessCompositor*& compositor, Drawing drawing) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing needs neither a compositor nor a display, so nothing is started and compositor keeps
    // the caller's value.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    HeadlessCompositor started(kind);
    // Set even when the start failed, so that tests can ask the object. The variables cleared next
    // would otherwise lead the tests and their child processes to the surrounding session.
    compositor = &started;
    ::unsetenv("DISPLAY");
    ::unsetenv("SWAYSOCK");
    if (started.Started()) {
        ::setenv("WAYLAND_DISPLAY", started.WaylandSocket().c_str(), 1);
        if (!started.IpcSocket().empty())
            ::setenv("SWAYSOCK", started.IpcSocket().c_str(), 1);
        if (!started.BusAddress().empty())
            ::setenv("DBUS_SESSION_BUS_ADDRESS", started.BusAddress().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        // No client buffer integration by that name: the widgets draw into
        // shared memory as ever.
        if (drawing == Drawing::kSharedMemory || kLeaksAreChecked)
            ::setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "shm", 1);
    } else {
        // The tests still run; the offscreen platform lets QApplication be constructed without a
        // display server.
        std::printf("[  NOTE    ] skipping: %s\n", started.Reason().c_str());
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Declared after started and so destroyed before it: Qt closes its connection while the
    // compositor object still exists.
    QApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Cleared before started goes out of scope, so the caller is not left with a dangling pointer.
    compositor = nullptr;
    return result;
}

namespace {

// Saves the picture; true when a pixel differs from the top left one (the
// background) or, given a colour, has that colour.
bool TakePicture(const HeadlessCompositor& compositor, const std::string& name,
                 std::optional<unsigned> colour) {
    const std::string path = std::string(VELLMARK_SCREENSHOTS) + "/" + name;
    if (!compositor.Screenshot(path))
        return false;
    const QImage picture(QString::fromStdString(path));
    // A null image has no pixel (0, 0) to take as the background.
    if (picture.isNull())
        return false;
    const QRgb background = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // QRgb carries alpha in its top byte: an opaque 0xFF102030 is masked to 0x102030
            // before it is compared with the colour. Without a colour, a picture of one even shade
            // counts as empty.
            if (colour ? (pixel & 0xFFFFFFU) == *colour : pixel != background)
                return true;
        }
    return false;
}

} // namespace

bool PictureOfWindows(const HeadlessCompositor& compositor, const std::string& name) {
    return TakePicture(compositor, name, std::nullopt);
}

// The colour's top byte must be zero, or no masked pixel can equal it.
bool PictureShowing(const HeadlessCompositor& compositor, const std::string& name,
                    unsigned colour) {
    return TakePicture(compositor, name, colour);
}

PicturedDialogUi::PicturedDialogUi(Look shown, std::function<bool()> picture,
                                   std::function<void(FNotResponding&)> answer, QWidget* owner)
    : qt_(owner), shown_(std::move(shown)), picture_(std::move(picture)),
      answer_(std::move(answer)) {}

// The caller owns the dialog; dialog_ only observes it and must stay valid until it is answered.
// It is null if the dialog is of another type, and PumpEvents then only pumps.
std::unique_ptr<EndProgramDialog> PicturedDialogUi::CreateEndProgramDialog() {
    auto dialog = qt_.CreateEndProgramDialog();
    dialog_ = dynamic_cast<FNotResponding*>(dialog.get());
    return dialog;
}

// Runs once per turn of the caller's loop and does not wait itself: a picture that fails is tried
// again on the next pump.
void PicturedDialogUi::PumpEvents() {
    qt_.PumpEvents();
    if (answered_ || dialog_ == nullptr || !shown_(*dialog_))
        return;
    // The patience counts from the first pump on which shown_ agreed, and is not restarted if
    // shown_ later says no for a while.
    if (!shownSince_)
        shownSince_ = std::chrono::steady_clock::now();
    pictured = picture_();
    // Once the patience is spent, control falls through with pictured still false, so the dialog
    // is answered and the ending can go on.
    if (!pictured && std::chrono::steady_clock::now() - *shownSince_ < kPatience)
        return;
    // Set before the call, so that an answer which pumps events itself does not answer a second
    // time. From here on dialog_ is not followed again.
    answered_ = true;
    answer_(*dialog_);
}

std::vector<std::string> LinesOf(FNotResponding& dialog) {
    return {dialog.Label1().text().toStdString(), dialog.Label2().text().toStdString(),
            dialog.Label3().text().toStdString()};
}

} // namespace vellmark::testing

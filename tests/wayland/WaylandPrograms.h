// SPDX-License-Identifier: MIT
// Test programs whose own windows are drawn through Wayland on a headless
// compositor of their own: their main function, which starts the
// compositor before the toolkit, points the session's variables at it and
// lets the toolkit draw offscreen where it cannot start (the tests then
// skip, saying why); and pictures of what the compositor shows.
#pragma once

#include "ending/EndingUi.h"
#include "tests/wayland/HeadlessCompositor.h"
#include "ui/qt/QtEndingUi.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vellmark {
class FNotResponding;
}

namespace vellmark::testing {

// How the toolkit draws: into shared memory only (no EGL library is
// loaded, whose unloading at exit leaves the sanitizers a leak to report),
// or as a user's program does, with its own window frames where the
// compositor draws none (Qt draws them only with its buffer integration;
// not under the leak checker).
enum class Drawing { kSharedMemory, kAsUsersSeeIt };

// Runs every test; compositor points at the running one meanwhile.
int RunTestsOnCompositor(int argc, char** argv, CompositorKind kind,
                         HeadlessCompositor*& compositor, Drawing drawing = Drawing::kSharedMemory);

// A picture of the compositor's output saved as the given name in the
// screenshots folder; true only once it shows more than the empty
// background (a compositor lists a window before it draws it).
bool PictureOfWindows(const HeadlessCompositor& compositor, const std::string& name);
// The same, true only once the picture shows a pixel of the given colour
// (0xRRGGBB): one that only a window drawn by the test has.
bool PictureShowing(const HeadlessCompositor& compositor, const std::string& name, unsigned colour);

// The ending's real "End Program" dialogs, the first of them answered once
// the desktop has drawn it: while shown() says it may be, picture() is
// tried on each pump until it takes one or the patience runs out (the
// test then fails on pictured, and is still answered); then answer() gets
// the dialog.
class PicturedDialogUi : public EndingUi {
public:
    using Look = std::function<bool(vellmark::FNotResponding&)>;
    PicturedDialogUi(Look shown, std::function<bool()> picture,
                     std::function<void(vellmark::FNotResponding&)> answer,
                     QWidget* owner = nullptr);
    std::unique_ptr<EndProgramDialog> CreateEndProgramDialog() override;
    void PumpEvents() override;

    bool pictured = false;

private:
    QtEndingUi qt_;
    Look shown_;
    std::function<bool()> picture_;
    std::function<void(vellmark::FNotResponding&)> answer_;
    vellmark::FNotResponding* dialog_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> shownSince_;
    bool answered_ = false;
};

// The dialog's three lines, as shown.
std::vector<std::string> LinesOf(vellmark::FNotResponding& dialog);

} // namespace vellmark::testing

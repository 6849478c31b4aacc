// SPDX-License-Identifier: MIT
// Test programs whose own windows are drawn through Wayland on a headless
// compositor of their own: their main function, which starts the
// compositor before the toolkit, points the session's variables at it and
// lets the toolkit draw offscreen where it cannot start (the tests then
// skip, saying why); and pictures of what the compositor shows.
#pragma once

#include "tests/wayland/HeadlessCompositor.h"

#include <string>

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

} // namespace vellmark::testing

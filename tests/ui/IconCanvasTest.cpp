// SPDX-License-Identifier: MIT
// The painter of the icons drawn at their own size.
#include "ui/IconCanvas.h"

#include <gtest/gtest.h>

namespace vellmark {
namespace {

constexpr std::uint32_t kRed = 0xFF0000u;

TEST(IconCanvas, PaintsWhatLiesOnItAndNothingElse) {
    IconCanvas canvas(4);
    // Boxes and lines reaching past every edge.
    canvas.FillBox(-5, -5, 1, 1, kRed);
    canvas.FillBox(3, 3, 100, 100, kRed);
    const CanvasPoint across[] = {{-10, 2.5}, {20, 2.5}};
    canvas.Stroke(across, 1, 0x00FF00u);
    // Nothing to draw.
    canvas.Stroke({}, 3, kRed);
    const CanvasPoint dot[] = {{1.5, 0.5}};
    canvas.Stroke(dot, 0, kRed);

    const std::vector<std::uint32_t> expected = {
        0xFFFF0000u, 0,           0,           0,           //
        0,           0,           0,           0,           //
        0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, //
        0,           0,           0,           0xFFFF0000u,
    };
    EXPECT_EQ(canvas.Pixels(), expected);
}

TEST(IconCanvas, ALinesEdgeTakesTheShareOfThePixelItCovers) {
    IconCanvas canvas(3);
    canvas.FillBox(0, 0, 3, 3, 0);
    // Half of the middle row's pixels above and below the line's middle.
    const CanvasPoint flat[] = {{-5, 1.5}, {8, 1.5}};
    canvas.Stroke(flat, 0.5, 0xFFFFFFu);
    const std::uint32_t pixel = canvas.Pixels()[4];
    EXPECT_EQ(pixel >> 24, 0xFFu);
    EXPECT_EQ(pixel & 0xFF, 0x80u) << std::hex << pixel;
    EXPECT_EQ(canvas.Pixels()[1], 0xFF000000u);

    // Over a clear pixel the share becomes the alpha; the colour stays.
    IconCanvas clear(3);
    clear.Stroke(flat, 0.5, 0x00FF00u);
    EXPECT_EQ(clear.Pixels()[4], 0x8000FF00u);
    EXPECT_EQ(clear.Pixels()[1], 0u);
}

} // namespace
} // namespace vellmark

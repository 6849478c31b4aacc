// SPDX-License-Identifier: MIT
#include "ui/ComputerDrawing.h"

#include "ui/DesignedIcons.h"
#include "ui/IconCanvas.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vellmark {

namespace {

// A box of the picture in the 32-pixel design's pixels, filled with one of
// the standard colours. Its edges move inwards by whole lines (an
// outline's width at the size drawn, negative outwards): the bevels are
// boxes stacked on one another, each a line or two inside the last.
struct Panel {
    int colour;
    int left, top, right, bottom;
    int inLeft = 0, inTop = 0, inRight = 0, inBottom = 0;
};

constexpr int kBlack = 0, kSilver = 7, kGrey = 8, kLime = 10, kWhite = 15;

// Painted in order, each over the ones before.
constexpr std::array kPanels = {
    // The monitor: an outline, a raised bevel (white above and to the left,
    // grey below and to the right), the silver face.
    Panel{kBlack, 3, 1, 29, 20},
    Panel{kWhite, 3, 1, 29, 20, 1, 1, 1, 1},
    Panel{kGrey, 3, 1, 29, 20, 2, 2, 1, 1},
    Panel{kSilver, 3, 1, 29, 20, 2, 2, 2, 2},
    // The screen, sunk into the face: grey above and to the left, white
    // below and to the right.
    Panel{kGrey, 5, 3, 27, 17},
    Panel{kWhite, 5, 3, 27, 17, 1, 1, 0, 0},
    Panel{kBlack, 5, 3, 27, 17, 1, 1, 1, 1},
    // The neck, grey at its sides and foot.
    Panel{kGrey, 12, 20, 20, 22},
    Panel{kSilver, 12, 20, 20, 22, 1, 0, 1, 1},
    // The system unit, bevelled as the monitor is.
    Panel{kBlack, 1, 22, 31, 31},
    Panel{kWhite, 1, 22, 31, 31, 1, 1, 1, 1},
    Panel{kGrey, 1, 22, 31, 31, 2, 2, 1, 1},
    Panel{kSilver, 1, 22, 31, 31, 2, 2, 2, 2},
    // The drive slot with a lit lip below it, and the two lamps.
    Panel{kWhite, 4, 25, 17, 26, 0, 0, 0, -1},
    Panel{kBlack, 4, 25, 17, 26},
    Panel{kLime, 23, 25, 25, 27},
    Panel{kLime, 26, 25, 28, 27},
};

// The pulse trace in the design's pixels: a flat line broken by one sharp
// beat up and down.
constexpr std::array<CanvasPoint, 6> kTrace = {{
    {7, 11.5},
    {13.5, 11.5},
    {15.5, 5},
    {17.5, 14.5},
    {18.5, 11.5},
    {25, 11.5},
}};

constexpr int kDesign = 32;

} // namespace

std::vector<std::uint32_t> DrawnComputerIcon(int size) {
    if (size < 1)
        return {};
    const double scale = double(size) / kDesign;
    const int line = std::max(1, size / 64);
    const auto at = [&](int designed) { return static_cast<int>(std::lround(designed * scale)); };

    IconCanvas canvas(size);
    for (const Panel& panel : kPanels)
        canvas.FillBox(at(panel.left) + panel.inLeft * line, at(panel.top) + panel.inTop * line,
                       at(panel.right) - panel.inRight * line,
                       at(panel.bottom) - panel.inBottom * line, StandardColour(panel.colour));

    // A whole number of pixels wide, its middle placed so that the flat
    // line's edges fall between pixels.
    const auto width = static_cast<double>(std::lround(1.5 * line));
    const auto snapped = [&](double designed) {
        return std::round(designed * scale - width / 2) + width / 2;
    };
    std::array<CanvasPoint, kTrace.size()> trace{};
    std::transform(kTrace.begin(), kTrace.end(), trace.begin(), [&](CanvasPoint p) {
        return CanvasPoint{snapped(p.x), snapped(p.y)};
    });
    canvas.Stroke(trace, width, StandardColour(kLime));
    return canvas.Pixels();
}

std::vector<std::uint32_t> ComputerIconPixels(int size) {
    if (size < 1)
        return {};
    if (size == 16 || size == 32)
        return IconPixels(ComputerIcon(size));
    if (size > 32)
        return DrawnComputerIcon(size);
    const std::vector<std::uint32_t> designed = IconPixels(ComputerIcon(16));
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    // x * 16 / size is the designed pixel that covers x.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels.push_back(
                designed[static_cast<std::size_t>(y * 16 / size * 16 + x * 16 / size)]);
    return pixels;
}

} // namespace vellmark

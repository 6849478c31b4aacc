// SPDX-License-Identifier: MIT
// A tiny painter for icons drawn at their own size: boxes of whole pixels,
// which keep their edges sharp, and lines whose edges take the share of
// each pixel they cover.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vellmark {

// A place on the canvas in pixels; (0, 0) is the top left corner of the
// top left pixel.
struct CanvasPoint {
    double x = 0;
    double y = 0;
};

class IconCanvas {
public:
    // size × size pixels, all transparent.
    explicit IconCanvas(int size);

    // The pixels left <= x < right, top <= y < bottom that lie on the
    // canvas take the opaque colour 0xRRGGBB.
    void FillBox(int left, int top, int right, int bottom, std::uint32_t rgb);

    // A line of the width through the points, round at its ends and bends,
    // in the opaque colour 0xRRGGBB laid over what is there by the share of
    // each pixel it covers.
    void Stroke(std::span<const CanvasPoint> points, double width, std::uint32_t rgb);

    // 0xAARRGGBB, alpha not premultiplied, row by row; transparent pixels
    // are 0.
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

private:
    int size_;
    std::vector<std::uint32_t> pixels_;
};

} // namespace vellmark

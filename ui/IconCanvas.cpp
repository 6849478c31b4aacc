// SPDX-License-Identifier: MIT
#include "ui/IconCanvas.h"

#include <algorithm>
#include <cmath>

namespace vellmark {

namespace {

// Samples across and down each pixel when a line's coverage is measured.
constexpr int kSamples = 8;

double SquaredDistanceToSegment(CanvasPoint p, CanvasPoint a, CanvasPoint b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double squaredLength = dx * dx + dy * dy;
    double along = 0;
    if (squaredLength > 0)
        along = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squaredLength, 0.0, 1.0);
    const double ex = p.x - (a.x + along * dx);
    const double ey = p.y - (a.y + along * dy);
    return ex * ex + ey * ey;
}

// The colour laid over the pixel by the share covered ("over", with alpha
// not premultiplied).
std::uint32_t Blend(std::uint32_t below, std::uint32_t rgb, double covered) {
    const double belowAlpha = (below >> 24) / 255.0;
    // Never 0: a line covers some of the pixel.
    const double alpha = covered + belowAlpha * (1 - covered);
    std::uint32_t blended = static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24;
    for (const int shift : {16, 8, 0}) {
        const double top = (rgb >> shift) & 0xFF;
        const double under = (below >> shift) & 0xFF;
        const double value = (top * covered + under * belowAlpha * (1 - covered)) / alpha;
        blended |= static_cast<std::uint32_t>(std::lround(value)) << shift;
    }
    return blended;
}

} // namespace

IconCanvas::IconCanvas(int size)
    : size_(std::max(size, 0)),
      pixels_(static_cast<std::size_t>(size_) * static_cast<std::size_t>(size_), 0) {}

void IconCanvas::FillBox(int left, int top, int right, int bottom, std::uint32_t rgb) {
    for (int y = std::max(top, 0); y < std::min(bottom, size_); ++y)
        for (int x = std::max(left, 0); x < std::min(right, size_); ++x)
            pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) +
                    static_cast<std::size_t>(x)] = 0xFF000000u | rgb;
}

void IconCanvas::Stroke(std::span<const CanvasPoint> points, double width, std::uint32_t rgb) {
    if (points.empty())
        return;
    const double reach = width / 2;
    double left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (const CanvasPoint p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Only the pixels the line can reach are measured.
    const auto first = [&](double at) {
        return static_cast<int>(std::clamp(std::floor(at - reach), 0.0, double(size_)));
    };
    const auto end = [&](double at) {
        return static_cast<int>(std::clamp(std::ceil(at + reach), 0.0, double(size_)));
    };
    for (int y = first(top); y < end(bottom); ++y)
        for (int x = first(left); x < end(right); ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const CanvasPoint sample{x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples};
                    for (std::size_t i = 0; i < points.size(); ++i) {
                        const CanvasPoint next = points[std::min(i + 1, points.size() - 1)];
                        if (SquaredDistanceToSegment(sample, points[i], next) <= reach * reach) {
                            ++inside;
                            break;
                        }
                    }
                }
            if (inside == 0)
                continue;
            std::uint32_t& pixel =
                pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_) +
                        static_cast<std::size_t>(x)];
            pixel = Blend(pixel, rgb, double(inside) / (kSamples * kSamples));
        }
}

} // namespace vellmark

// SPDX-License-Identifier: MIT
// Twips to pixels and back, as both toolkits place their controls.
#include "ui/TwipsScale.h"

#include <gtest/gtest.h>

namespace vellmark {
namespace {

TEST(TwipsScale, FifteenTwipsAPixelAt96Dpi) {
    const TwipsScale scale(96, 96);
    EXPECT_EQ(scale.X(1440), 96);
    EXPECT_EQ(scale.Y(375), 25);
    EXPECT_EQ(scale.TwipsX(96), 1440);
    EXPECT_EQ(scale.TwipsY(25), 375);
    EXPECT_EQ(scale.Pixels({120, 180, 4875, 4215}), (PixelRect{8, 12, 333, 293}));
    EXPECT_EQ(scale.Twips(PixelRect{8, 12, 333, 293}), (TwipsRect{120, 180, 4875, 4215}));
}

TEST(TwipsScale, EachAxisByItsOwnDpiRoundedToNearest) {
    const TwipsScale scale(120, 144);
    EXPECT_EQ(scale.X(1440), 120);
    EXPECT_EQ(scale.Y(1440), 144);
    EXPECT_EQ(scale.X(30), 3); // 2.5 rounds away from zero
    EXPECT_EQ(scale.Y(10), 1); // 1.0
    EXPECT_EQ(scale.X(-30), -3);
    EXPECT_DOUBLE_EQ(scale.TwipsX(1), 12);
    EXPECT_DOUBLE_EQ(scale.TwipsY(1), 10);
}

// Edges are scaled, so two places that meet in twips meet in pixels, where
// scaling their sizes would leave a gap or an overlap.
TEST(TwipsScale, NeighboursStayFlush) {
    const TwipsScale scale(120, 120);
    const TwipsRect first{12, 12, 12, 12};
    const TwipsRect second{24, 24, 12, 12};
    const PixelRect a = scale.Pixels(first);
    const PixelRect b = scale.Pixels(second);
    EXPECT_EQ(a.right, b.left);
    EXPECT_EQ(a.bottom, b.top);
    EXPECT_EQ(a, (PixelRect{1, 1, 2, 2}));
    EXPECT_EQ(b, (PixelRect{2, 2, 3, 3}));
}

TEST(TwipsScale, ANonPositiveDpiCountsAs96) {
    const TwipsScale scale(0, -1);
    EXPECT_EQ(scale.X(1440), 96);
    EXPECT_EQ(scale.Y(1440), 96);
    EXPECT_EQ(scale.TwipsX(96), 1440);
}

} // namespace
} // namespace vellmark

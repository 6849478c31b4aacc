// SPDX-License-Identifier: MIT
// Our PNG files, read back by Qt's PNG reader (libpng's rules), and the
// large icons saved for a person to look at.
#include "ui/PngFile.h"

#include "ui/ComputerDrawing.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <random>

namespace vellmark {
namespace {

QImage Read(const std::vector<std::uint8_t>& file) {
    return QImage::fromData(file.data(), static_cast<int>(file.size()), "PNG")
        .convertToFormat(QImage::Format_ARGB32);
}

TEST(PngFile, QtReadsBackEveryPixelAndItsAlpha) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<std::uint32_t> pixels;
    };
    std::mt19937 random(5);
    std::vector<std::uint32_t> noise(97 * 61);
    for (std::uint32_t& pixel : noise) {
        pixel = static_cast<std::uint32_t>(random());
        // A clear pixel's colour is not kept by every reader.
        if ((pixel >> 24) == 0)
            pixel = 0;
    }
    const Case kCases[] = {
        {"one clear pixel", 1, 1, {0}},
        {"one half-clear pixel", 1, 1, {0x80123456u}},
        {"noise of every alpha", 97, 61, noise},
        {"the icon at 48", 48, 48, ComputerIconPixels(48)},
        {"the icon at 256", 256, 256, ComputerIconPixels(256)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const QImage image = Read(PngFile(c.width, c.height, c.pixels));
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint32_t want = c.pixels[static_cast<std::size_t>(y * c.width + x)];
                const std::uint32_t got = image.pixel(x, y);
                ASSERT_EQ((want >> 24) == 0 ? got >> 24 : got, want) << x << "," << y;
            }
    }
}

TEST(PngFile, NoFileForSizesThatDoNotMatchThePixels) {
    const std::vector<std::uint32_t> four(4, 0xFF000000u);
    EXPECT_FALSE(PngFile(2, 2, four).empty());
    EXPECT_TRUE(PngFile(0, 0, {}).empty());
    EXPECT_TRUE(PngFile(2, 3, four).empty());
    EXPECT_TRUE(PngFile(-2, -2, four).empty());
    EXPECT_TRUE(PngFile(4, 0, four).empty());
}

// The sizes drawn rather than designed, as the icon files hold them.
TEST(Screenshots, LargeIcons) {
    ASSERT_TRUE(QDir().mkpath(VELLMARK_SCREENSHOTS));
    for (const int size : {48, 256}) {
        const QImage image = Read(PngFile(size, size, ComputerIconPixels(size)));
        const QString path = QString(VELLMARK_SCREENSHOTS) + QString("/icon-%1.png").arg(size);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
}

} // namespace
} // namespace vellmark

// SPDX-License-Identifier: MIT
// check-icon-png FILE SIZE: exits 0 when the PNG file is SIZE pixels square
// and shows the computer icon as the program draws it at that size
// (ComputerIconPixels): the same colour at every opaque pixel, transparent
// where the icon is.
#include "ui/ComputerDrawing.h"

#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: check-icon-png FILE SIZE\n", stderr);
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size <= 0) {
        std::fputs("check-icon-png: SIZE is a positive number\n", stderr);
        return 2;
    }
    const QImage read(QString::fromLocal8Bit(argv[1]));
    if (read.isNull()) {
        std::fprintf(stderr, "%s: not a readable image\n", argv[1]);
        return 1;
    }
    if (read.width() != size || read.height() != size) {
        std::fprintf(stderr, "%s: %dx%d, not %dx%d\n", argv[1], read.width(), read.height(), size,
                     size);
        return 1;
    }
    const QImage image = read.convertToFormat(QImage::Format_ARGB32);
    const std::vector<std::uint32_t> drawn = vellmark::ComputerIconPixels(size);
    int wrong = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::uint32_t want = drawn[static_cast<std::size_t>(y * size + x)];
            const std::uint32_t got = image.pixel(x, y);
            // A transparent pixel's colour does not show, so only its alpha counts.
            const bool same = (want >> 24) == 0 ? (got >> 24) == 0 : got == want;
            if (!same && ++wrong <= 5)
                std::fprintf(stderr, "%s: pixel (%d, %d) is %08X, drawn %08X\n", argv[1], x, y,
                             static_cast<unsigned>(got), static_cast<unsigned>(want));
        }
    if (wrong > 0) {
        std::fprintf(stderr, "%s: %d pixels differ from the icon\n", argv[1], wrong);
        return 1;
    }
    return 0;
}

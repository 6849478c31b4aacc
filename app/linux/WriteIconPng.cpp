// SPDX-License-Identifier: MIT
// Writes the program's icon as a PNG file of a given size from the designed
// pixels (ComputerIconPixels); the build runs it for each size the desktops
// look for, each a multiple of 16, so that every designed pixel is repeated
// a whole number of times.
#include "ui/DesignedIcons.h"

#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size <= 0 || size % 16 != 0) {
        std::fputs("usage: write-icon-png SIZE FILE.png (SIZE a multiple of 16)\n", stderr);
        return 2;
    }
    const std::vector<std::uint32_t> pixels = vellmark::ComputerIconPixels(size);
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, pixels[static_cast<std::size_t>(y * size + x)]);
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "write-icon-png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

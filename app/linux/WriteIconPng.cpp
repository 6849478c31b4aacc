// SPDX-License-Identifier: MIT
// Writes the program's icon as a PNG file of a given size
// (ComputerIconPixels); the build runs it for each size the desktops look
// for.
#include "app/WriteBytes.h"
#include "ui/ComputerDrawing.h"
#include "ui/PngFile.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    constexpr int kLargest = 1024;
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size <= 0 || size > kLargest) {
        std::fprintf(stderr, "usage: write-icon-png SIZE FILE.png (SIZE 1 to %d)\n", kLargest);
        return 2;
    }
    const auto bytes = vellmark::PngFile(size, size, vellmark::ComputerIconPixels(size));
    return vellmark::WriteBytes(argv[2], bytes);
}

// SPDX-License-Identifier: MIT
// Writes the program's icon as a PNG file of a given size
// (ComputerIconPixels); the build runs it for each size the desktops look
// for.
#include "ui/DesignedIcons.h"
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
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}

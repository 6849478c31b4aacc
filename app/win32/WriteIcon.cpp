// SPDX-License-Identifier: MIT
// Writes the program's icon file from the designed pixels; the build runs
// it on the build machine and compiles the file into the executable.
#include "ui/IconFile.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write-icon FILE.ico\n", stderr);
        return 2;
    }
    // The sizes that Windows shows a program's icon at, from the smallest
    // list to the largest view of a folder.
    constexpr int kSizes[] = {16, 24, 32, 48, 256};
    const auto bytes = vellmark::ComputerIconFile(kSizes);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}

// SPDX-License-Identifier: MIT
// Writes the program's icon file from the designed pixels; the build runs
// it on the build machine and compiles the file into the executable.
#include "app/WriteBytes.h"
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
    return vellmark::WriteBytes(argv[1], bytes);
}

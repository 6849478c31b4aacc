// SPDX-License-Identifier: MIT
// Writes its arguments (after the program name), each ended by a NUL, to
// the file that VELLMARK_ARGV_FILE names, then exits.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* path = getenv("VELLMARK_ARGV_FILE");
    if (path == nullptr)
        return 2;
    const int temp = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (temp < 0)
        return 3;
    for (int i = 1; i < argc; ++i) {
        if (write(temp, argv[i], strlen(argv[i]) + 1) < 0)
            return 4;
    }
    close(temp);
    return 0;
}

// SPDX-License-Identifier: MIT
// A path as /proc/PID/maps shows it: whichever reading of its "\012"
// escapes wins, writing its newlines back as the kernel does gives the
// shown text again.
#include "platform/linux/MapsPath.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace vellmark::linux_backend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first bytes pick the file the line names; most are not known.
    MappedFileId id;
    if (size >= sizeof id.inode) {
        std::memcpy(&id.inode, data, sizeof id.inode);
        data += sizeof id.inode;
        size -= sizeof id.inode;
    }
    // A maps line never holds a newline: the kernel escapes it.
    std::string shown(reinterpret_cast<const char*>(data), size);
    for (char& c : shown)
        if (c == '\n')
            c = ' ';

    std::string path = "left over";
    DecodeMapsPath(shown, id, path);
    std::string escaped;
    for (const char c : path)
        escaped += c == '\n' ? std::string("\\012") : std::string(1, c);
    FUZZ_CHECK(escaped == shown);
    return 0;
}

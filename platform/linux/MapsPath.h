// SPDX-License-Identifier: MIT
// The path of a file as /proc/PID/maps shows it, made the file's own
// name again. The kernel writes a newline in a path as the four
// characters "\012" and every other byte as it is, backslashes too, so a
// name that holds the text "\012" looks the same as one that holds a
// newline there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellmark::linux_backend {

// The device and inode of a maps line; inode 0 when not known.
struct MappedFileId {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint64_t inode = 0;
};

// The path with its escapes undone. Where the shown text holds "\012",
// the file system decides between a newline and that very text: the
// reading that names the mapped file (its device and inode) wins, then
// one that names a file at all; failing both, newlines. Only a few
// escapes in one path are read in every mix (MapsPath.cpp).
void DecodeMapsPath(std::string_view shown, const MappedFileId& id, std::string& path);

} // namespace vellmark::linux_backend

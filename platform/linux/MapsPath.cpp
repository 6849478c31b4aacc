// SPDX-License-Identifier: MIT
#include "platform/linux/MapsPath.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace vellmark::linux_backend {

namespace {

constexpr std::string_view kEscapedNewline = "\\012";
// Up to this many escapes in one path, every mix of newlines and literal
// text is tried (2 to the power of this many file look-ups at most);
// beyond, only all newlines and all text, so that a list of many such
// names costs a few look-ups per name.
constexpr std::size_t kMixedEscapes = 2;

// 2: the path names the mapped file; 1: some other file; 0: none.
int Likeness(const std::string& path, const MappedFileId& id) {
    // A NUL would end the name early and ask about another file.
    struct stat info {};
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0)
        return 0;
    const bool same = id.inode != 0 && info.st_ino == id.inode && major(info.st_dev) == id.major &&
                      minor(info.st_dev) == id.minor;
    return same ? 2 : 1;
}

} // namespace

void DecodeMapsPath(std::string_view shown, const MappedFileId& id, std::string& path) {
    auto at = shown.find(kEscapedNewline);
    if (at == std::string_view::npos) {
        path.assign(shown);
        return;
    }
    std::vector<std::size_t> escapes;
    for (; at != std::string_view::npos;
         at = shown.find(kEscapedNewline, at + kEscapedNewline.size()))
        escapes.push_back(at);

    // A reading takes escape i as a newline when bit i of its number is
    // set; past kMixedEscapes, bit 0 stands for all of them. Readings go
    // from all newlines down; the first of the best likeness wins.
    const bool mixed = escapes.size() <= kMixedEscapes;
    const unsigned readings = mixed ? 1u << escapes.size() : 2u;
    int best = -1;
    std::string candidate;
    for (unsigned reading = readings; reading-- > 0;) {
        candidate.clear();
        std::size_t from = 0;
        for (std::size_t i = 0; i < escapes.size(); ++i) {
            candidate.append(shown.substr(from, escapes[i] - from));
            const bool newline = ((reading >> (mixed ? i : 0)) & 1) != 0;
            if (newline)
                candidate += '\n';
            else
                candidate.append(kEscapedNewline);
            from = escapes[i] + kEscapedNewline.size();
        }
        candidate.append(shown.substr(from));
        const int likeness = Likeness(candidate, id);
        if (likeness > best) {
            best = likeness;
            path = candidate;
            if (likeness == 2)
                return;
        }
    }
}

} // namespace vellmark::linux_backend

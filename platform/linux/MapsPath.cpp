#include "platform/linux/MapsPath.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vellmark::linux_backend {

namespace {

constexpr std::string_view kEscapedNewline = "\\012";

// 2: the path names the mapped file; 1: some other file; 0: none.
int Likeness(const std::string& path, const MappedFileId& id) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    const bool same = id.inode != 0 && info.st_ino == id.inode && major(info.st_dev) == id.major &&
                      minor(info.st_dev) == id.minor;
    return same ? 2 : 1;
}

} // namespace

void DecodeMapsPath(std::string_view shown, const MappedFileId& id, std::string& path) {
    path.clear();
    if (shown.find(kEscapedNewline) == std::string_view::npos) {
        path.assign(shown);
        return;
    }
    for (std::size_t at = 0; at < shown.size();) {
        if (shown.substr(at, kEscapedNewline.size()) == kEscapedNewline) {
            path += '\n';
            at += kEscapedNewline.size();
        } else {
            path += shown[at++];
        }
    }
    const std::string literal(shown);
    if (Likeness(literal, id) > Likeness(path, id))
        path = literal;
}

} // namespace vellmark::linux_backend

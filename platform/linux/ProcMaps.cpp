// SPDX-License-Identifier: MIT
#include "platform/linux/ProcMaps.h"

#include "platform/linux/NumberFields.h"

#include <algorithm>
#include <unordered_map>

namespace vellmark::linux_backend {

namespace {

constexpr std::string_view kDeletedMark = " (deleted)";

// Files only: [heap], [stack], [vdso], [vsyscall], [anon:...] and
// anonymous memory are not images.
bool IsFilePath(std::string_view path) {
    return !path.empty() && path[0] == '/';
}

// The fields of one line as text; false when there are fewer than five.
struct MapsFields {
    std::string_view range, perms, device, inode, path;
};

bool SplitMapsLine(std::string_view line, MapsFields& fields) {
    std::string_view offset;
    if (!NextField(line, fields.range) || !NextField(line, fields.perms) ||
        !NextField(line, offset) || !NextField(line, fields.device) ||
        !NextField(line, fields.inode))
        return false;
    // The path is the rest after the padding; it may hold spaces.
    const auto first = line.find_first_not_of(' ');
    fields.path = first == std::string_view::npos ? std::string_view() : line.substr(first);
    return true;
}

bool ParseRange(const MapsFields& fields, MapsLine& parsed) {
    const auto dash = fields.range.find('-');
    if (dash == std::string_view::npos || fields.perms.size() < 3 ||
        !ParseNumber(fields.range.substr(0, dash), parsed.start, 16) ||
        !ParseNumber(fields.range.substr(dash + 1), parsed.end, 16) || parsed.end < parsed.start)
        return false;
    parsed.executable = fields.perms[2] == 'x';
    parsed.path = fields.path;
    return true;
}

// Device "major:minor" in hex, inode in decimal; garbled ones are not
// known, which only matters to the decoding of a path.
MappedFileId FileIdOf(const MapsFields& fields) {
    MappedFileId file;
    const auto colon = fields.device.find(':');
    if (colon == std::string_view::npos ||
        !ParseNumber(fields.device.substr(0, colon), file.major, 16) ||
        !ParseNumber(fields.device.substr(colon + 1), file.minor, 16) ||
        !ParseNumber(fields.inode, file.inode))
        return {};
    return file;
}

} // namespace

bool ParseMapsLine(std::string_view line, MapsLine& parsed) {
    MapsFields fields;
    if (!SplitMapsLine(line, fields) || !ParseRange(fields, parsed))
        return false;
    parsed.file = FileIdOf(fields);
    return true;
}

const Module* ModuleList::Find(std::uintptr_t handle) const {
    // The executable first, the others in the order of their handles.
    if (modules.empty())
        return nullptr;
    if (modules.front().handle == handle)
        return &modules.front();
    const auto found =
        std::lower_bound(modules.begin() + 1, modules.end(), handle,
                         [](const Module& m, std::uintptr_t h) { return m.handle < h; });
    return found != modules.end() && found->handle == handle ? &*found : nullptr;
}

void CollectModules(std::string_view mapsText, std::string_view exePath, ModuleList& list) {
    PathPool pool;
    CollectModules(mapsText, exePath, list, pool);
}

void CollectModules(std::string_view mapsText, std::string_view exePath, ModuleList& list,
                    PathPool& pool) {
    // Files seen so far by their path as shown: where their mappings lie,
    // whether one of them is executable, and their decoded path's place in
    // one scratch string.
    struct SeenFile {
        std::uintptr_t base = 0;
        std::uintptr_t end = 0;
        std::uintptr_t firstExecutable = 0; // 0: none yet
        std::size_t pathOffset = 0;
        std::size_t pathSize = 0;
    };
    std::unordered_map<std::string_view, std::size_t> indexByPath;
    std::vector<SeenFile> files;
    std::string paths;
    std::string decoded;
    MapsFields fields;
    MapsLine line;
    std::string_view latestPath;
    std::size_t latest = 0;
    while (!mapsText.empty()) {
        const auto newline = mapsText.find('\n');
        const std::string_view text = mapsText.substr(0, newline);
        mapsText.remove_prefix(newline == std::string_view::npos ? mapsText.size() : newline + 1);
        // Numbers are read only for files, the device and inode only for
        // a file not seen before.
        if (!SplitMapsLine(text, fields) || !IsFilePath(fields.path) || !ParseRange(fields, line))
            continue;

        // A file's mappings are usually adjacent: the latest file first.
        std::size_t index = latest;
        if (files.empty() || line.path != latestPath) {
            const auto [at, added] = indexByPath.try_emplace(line.path, files.size());
            index = at->second;
            if (added) {
                DecodeMapsPath(line.path, FileIdOf(fields), decoded);
                files.push_back({line.start, line.end, 0, paths.size(), decoded.size()});
                paths.append(decoded);
            }
            latestPath = line.path;
            latest = index;
        }
        SeenFile& file = files[index];
        file.base = std::min(file.base, line.start);
        file.end = std::max(file.end, line.end);
        if (line.executable && (file.firstExecutable == 0 || line.start < file.firstExecutable))
            file.firstExecutable = line.start;
    }

    // Data-only files go; the rest in address order, the executable first.
    list.Clear();
    list.extents = true;
    const auto executable = [](const SeenFile& f) { return f.firstExecutable != 0; };
    list.modules.reserve(
        static_cast<std::size_t>(std::count_if(files.begin(), files.end(), executable)));
    for (const SeenFile& file : files) {
        if (executable(file))
            list.modules.push_back(
                {file.firstExecutable, file.base, file.end,
                 pool.Intern(std::string_view(paths).substr(file.pathOffset, file.pathSize))});
    }
    std::sort(list.modules.begin(), list.modules.end(),
              [](const Module& a, const Module& b) { return a.handle < b.handle; });
    PutExecutableFirst(list, exePath);
}

void PutExecutableFirst(ModuleList& list, std::string_view exePath) {
    const auto exe = std::find_if(list.modules.begin(), list.modules.end(), [&](const Module& m) {
        return !exePath.empty() && ModuleList::PathOf(m) == exePath;
    });
    if (exe != list.modules.end())
        std::rotate(list.modules.begin(), exe, exe + 1);
}

std::string_view WithoutDeletedMark(std::string_view path) {
    if (path.size() > kDeletedMark.size() && path.ends_with(kDeletedMark))
        path.remove_suffix(kDeletedMark.size());
    return path;
}

std::string_view BaseNameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace vellmark::linux_backend

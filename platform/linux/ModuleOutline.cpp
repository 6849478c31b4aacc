// SPDX-License-Identifier: MIT
#include "platform/linux/ModuleOutline.h"

#include "platform/linux/ProcMapQuery.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace vellmark::linux_backend {

int ReadModuleOutline(int mapsFd, std::string_view exePath, ModuleList& list, PathPool& pool,
                      std::string& nameScratch) {
    list.Clear();
    list.extents = false;
    nameScratch.resize(kQueryNameRoom);
    std::unordered_set<const std::string*> seen;
    std::uint64_t from = 0;
    for (;;) {
        ProcMapQuery query = ExecutableFileMappingFrom(from, nameScratch.data());
        if (::ioctl(mapsFd, kProcMapQuery, &query) != 0) {
            if (errno == ENOENT)
                break; // no executable file mapping above from
            return errno;
        }
        // Each answer lies above the one before, so the walk ends; one that
        // does not shows that the mappings changed between two requests.
        if (query.vmaEnd <= from || query.vmaStart < from)
            return EAGAIN;
        from = query.vmaEnd;
        const std::string_view name(nameScratch.data(),
                                    ::strnlen(nameScratch.data(), query.vmaNameSize));
        // As in maps, a file that shows no path (an anonymous inode's) is
        // no module.
        if (name.empty() || name.front() != '/')
            continue;
        // The pool gives one string for one text: a file is known by it.
        SharedPath path = pool.Intern(name);
        if (seen.insert(path.get()).second)
            list.modules.push_back(
                {static_cast<std::uintptr_t>(query.vmaStart), 0, 0, std::move(path)});
    }
    // In the order of the handles already.
    PutExecutableFirst(list, exePath);
    return 0;
}

bool OutlineUnsupported(int error) {
    // Unknown to the kernel (before 6.11), or refused for a reason of its
    // own interface (an argument of another size). A name longer than the
    // room, or mappings that changed during the walk, are of one process.
    return error == ENOTTY || error == EINVAL || error == E2BIG || error == EOPNOTSUPP;
}

} // namespace vellmark::linux_backend

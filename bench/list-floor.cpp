// SPDX-License-Identifier: MIT
// The floor of the one-shot listing: what list-processes prints (process
// ID, name, resident memory, number of modules), read from the same files
// in plain C calls with no more work than that needs. For each /proc/PID:
// stat for the name, status for VmRSS, the exe link for the executable,
// and the files with an executable mapping, asked of the kernel mapping by
// mapping as the backend asks (from maps where the kernel cannot answer).
// Prints one line a process.
#include "StatFloor.h"
#include "platform/linux/ProcMapQuery.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads a whole file at a directory into buffer (grown as needed).
long ReadWhole(int directory, const char* name, char*& buffer, long& capacity) {
    const int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    long length = 0;
    for (;;) {
        if (capacity - length < 4096) {
            capacity = capacity * 2 + 4096;
            buffer = static_cast<char*>(std::realloc(buffer, static_cast<std::size_t>(capacity)));
        }
        const ssize_t got =
            ::read(fd, buffer + length, static_cast<std::size_t>(capacity - length - 1));
        if (got <= 0)
            break;
        length += got;
    }
    ::close(fd);
    buffer[length] = '\0';
    return length;
}

// Files with an executable mapping: one count per path, the lines of a
// file being next to one another as the loader maps them.
int CountModules(char* maps) {
    int modules = 0;
    const char* counted = nullptr;
    std::size_t countedLength = 0;
    for (char* line = maps; *line != '\0';) {
        char* end = std::strchr(line, '\n');
        if (end != nullptr)
            *end = '\0';
        const char* perms = std::strchr(line, ' ');
        const char* path = std::strchr(line, '/');
        if (perms != nullptr && path != nullptr && perms[3] == 'x') {
            const std::size_t length = std::strlen(path);
            if (counted == nullptr || length != countedLength ||
                std::memcmp(path, counted, length) != 0)
                ++modules;
            counted = path;
            countedLength = length;
        }
        if (end == nullptr)
            break;
        line = end + 1;
    }
    return modules;
}

// The same from the kernel's answers for the executable mappings of
// files; -1 where it gives none.
int CountModulesAsked(int maps, char* name) {
    using namespace vellmark::linux_backend;
    int modules = 0;
    char counted[kQueryNameRoom] = "";
    std::uint64_t from = 0;
    for (;;) {
        ProcMapQuery query = ExecutableFileMappingFrom(from, name);
        if (::ioctl(maps, kProcMapQuery, &query) != 0)
            return errno == ENOENT ? modules : -1;
        from = query.vmaEnd;
        if (name[0] == '/' && std::strcmp(name, counted) != 0) {
            ++modules;
            std::strcpy(counted, name);
        }
    }
}

} // namespace

int main() {
    char* buffer = nullptr;
    long capacity = 0;
    char exe[4096];
    static char mappedName[vellmark::linux_backend::kQueryNameRoom];
    std::printf("%8s  %-16s %12s %8s\n", "PID", "Image Name", "Mem Usage", "Modules");
    const bool listed =
        vellmark::bench::ForEachProcessDirectory([&](const char* pid, int directory) {
            char name[64] = "-";
            if (ReadWhole(directory, "stat", buffer, capacity) > 0)
                vellmark::bench::CopyStatName(buffer, name, sizeof name);
            long resident = 0;
            if (ReadWhole(directory, "status", buffer, capacity) > 0) {
                if (const char* line = std::strstr(buffer, "\nVmRSS:"))
                    resident = std::strtol(line + 7, nullptr, 10);
            }
            const ssize_t exeLength = ::readlinkat(directory, "exe", exe, sizeof exe - 1);
            exe[exeLength > 0 ? exeLength : 0] = '\0';
            int modules = 0;
            const int maps = ::openat(directory, "maps", O_RDONLY | O_CLOEXEC);
            if (maps >= 0) {
                modules = CountModulesAsked(maps, mappedName);
                ::close(maps);
            }
            if (modules < 0) {
                modules = 0;
                if (ReadWhole(directory, "maps", buffer, capacity) > 0)
                    modules = CountModules(buffer);
            }
            std::printf("%8s  %-16s %10ld K %8d\n", pid, name, resident, modules);
        });
    std::free(buffer);
    return listed ? 0 : 1;
}

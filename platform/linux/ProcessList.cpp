// SPDX-License-Identifier: MIT
#include "platform/linux/ProcessList.h"

#include "platform/linux/NumberFields.h"
#include "platform/linux/UniqueFd.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

namespace vellmark::linux_backend {

namespace {

// The kernel's directory record as getdents64 writes it.
struct DirentHeader {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
};
// 8 + 8 + 2 + 1 = 19 bytes. The size of DirentHeader would not do, as the struct is padded to 24.
constexpr std::size_t kNameOffset = 19; // d_name follows the header fields

} // namespace

// Goes through /proc in blocks of records until the kernel returns 0 bytes. After a failure part
// way, ids holds the processes found so far.
bool ListProcessIds(std::vector<std::int32_t>& ids) {
    ids.clear();
    UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc)
        return false;
    alignas(8) char buffer[32768];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, proc.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        for (long at = 0; at < n;) {
            DirentHeader header;
            std::memcpy(&header, buffer + at, sizeof header);
            const char* name = buffer + at + kNameOffset;
            std::int32_t pid = 0;
            // The test for a leading 1 to 9 passes over ".", ".." and names such as "self" before
            // any parsing.
            if (name[0] >= '1' && name[0] <= '9' && ParseNumber(std::string_view(name), pid) &&
                pid > 0)
                ids.push_back(pid);
            // A zero length would leave at where it is and repeat this record for ever.
            if (header.length == 0)
                break;
            at += header.length;
        }
    }
}

} // namespace vellmark::linux_backend

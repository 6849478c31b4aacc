// SPDX-License-Identifier: MIT
#include "platform/linux/Pidfd.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vellmark::linux_backend {

UniqueFd OpenPidfd(std::int32_t pid) {
    // pidfd_open's descriptors are always close-on-exec.
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

int SendSignal(int pidfd, int signal) {
    // With null signal info the kernel fills in the details as kill does; signal 0 only checks
    // that the process can be signalled.
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

bool PidfdsRefused(int error) {
    // ESRCH is not among these, since it tells of the process and not of the system.
    return error == ENOSYS || error == EPERM || error == EACCES || error == EINVAL ||
           error == ENODEV || error == EOPNOTSUPP;
}

std::uint64_t ProcessIdentity(int pidfd) {
    constexpr long kPidfsMagic = 0x50494446;
    struct statfs filesystem {};
    struct stat file {};
    // The inode serves as an identity only on pidfs, so the filesystem type is checked first. An
    // invalid descriptor already fails fstatfs.
    if (::fstatfs(pidfd, &filesystem) != 0 || filesystem.f_type != kPidfsMagic ||
        ::fstat(pidfd, &file) != 0)
        return 0;
    return file.st_ino;
}

std::uint64_t ProcessIdentityOf(std::int32_t pid) {
    const UniqueFd pidfd = OpenPidfd(pid);
    return pidfd ? ProcessIdentity(pidfd.Get()) : 0;
}

} // namespace vellmark::linux_backend

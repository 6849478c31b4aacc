#include "platform/linux/Pidfd.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace vellmark::linux_backend {

UniqueFd OpenPidfd(std::int32_t pid) {
    // pidfd_open's descriptors are always close-on-exec.
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

int SendSignal(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

} // namespace vellmark::linux_backend

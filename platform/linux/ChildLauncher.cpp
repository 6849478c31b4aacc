// SPDX-License-Identifier: MIT
#include "platform/linux/ChildLauncher.h"

#include "platform/linux/CommandLine.h"
#include "platform/linux/ProgramStart.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <system_error>

namespace vellmark::linux_backend {

std::int32_t ChildLauncher::Launch(std::string_view commandLine) {
    const std::vector<std::string> arguments = SplitCommandLine(commandLine);
    int error = 0;
    const pid_t pid = StartProgram(arguments, childDescriptorLimit_, error);
    if (pid < 0)
        throw std::system_error(error, std::generic_category(),
                                "cannot start program \"" + arguments[0] + "\"");
    children_.push_back(pid);
    return pid;
}

void ChildLauncher::SetChildDescriptorLimit(const rlimit& limit) {
    childDescriptorLimit_ = limit;
}

bool ChildLauncher::TryReap(std::int32_t pid) {
    int status = 0;
    pid_t result;
    // WNOHANG keeps this from blocking: a child still running gives 0, so the result is false and
    // it stays listed.
    do {
        result = ::waitpid(pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    // Reaped now, or no longer ours to reap (someone else waited for it).
    return result == pid || (result < 0 && errno == ECHILD);
}

void ChildLauncher::ReapExited(const std::function<bool(std::int32_t)>& isHeld) {
    // isHeld must be asked first, because TryReap would already have freed the PID of an exited
    // child.
    std::erase_if(children_, [&](std::int32_t pid) { return !isHeld(pid) && TryReap(pid); });
}

// Does not ask whether the child is held, so that is for the caller to know.
void ChildLauncher::ReapIfExited(std::int32_t pid) {
    const auto it = std::find(children_.begin(), children_.end(), pid);
    if (it != children_.end() && TryReap(pid))
        children_.erase(it);
}

bool ChildLauncher::IsOurs(std::int32_t pid) const {
    return std::find(children_.begin(), children_.end(), pid) != children_.end();
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
#include "platform/linux/ChildLauncher.h"

#include "platform/linux/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>

// Starts programs with posix_spawnp and keeps their PIDs until they are reaped. Launch adds a PID
// to the list, and the two reaping calls drop it once TryReap says that nothing is left to wait
// for. An exited child that has not been reaped therefore still counts as ours.
extern char** environ;

namespace vellmark::linux_backend {

namespace {

// Spawn attributes that give the child a clean signal state: no blocked
// signals and default dispositions, whatever this program has set.
class SpawnAttributes {
public:
    // Blocked and ignored signals pass through exec, so without these settings a child could start
    // deaf to signals such as SIGTERM.
    SpawnAttributes() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setsigdefault(&attributes_, &all);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

} // namespace

std::int32_t ChildLauncher::Launch(std::string_view commandLine) {
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // These pointers lead into the strings of arguments, which must stay alive and unchanged until
    // the spawn returns.
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnAttributes attributes;
    pid_t pid = 0;
    // The error number is the return value; errno is not the place to look for it.
    const int error =
        ::posix_spawnp(&pid, argv[0], nullptr, attributes.Get(), argv.data(), environ);
    if (error != 0)
        throw std::system_error(error, std::generic_category(),
                                "cannot start program \"" + arguments[0] + "\"");
    children_.push_back(pid);
    return pid;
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

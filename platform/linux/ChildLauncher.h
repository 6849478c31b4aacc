// SPDX-License-Identifier: MIT
// Starting programs as our own children, and reaping them once they have
// exited and nobody holds them, so that none is left as a zombie.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace vellmark::linux_backend {

class ChildLauncher {
public:
    // Splits the command line by shell quoting rules and starts it without
    // a shell, searching PATH. Throws std::invalid_argument for a command
    // line that does not split and std::system_error, naming the program,
    // for one that holds a NUL character or does not start; then nothing
    // starts.
    std::int32_t Launch(std::string_view commandLine);

    // Reaps the launched children that have exited, except those that
    // isHeld names: a held child stays a zombie so that its PID cannot
    // be given to another process meanwhile.
    void ReapExited(const std::function<bool(std::int32_t)>& isHeld);
    // The same for one child; nothing for a PID that is not ours.
    void ReapIfExited(std::int32_t pid);

    bool IsOurs(std::int32_t pid) const;

    // The descriptor limit the programs launched from now on run under:
    // the one this program started with, before it raised its own.
    void SetChildDescriptorLimit(const rlimit& limit);

private:
    bool TryReap(std::int32_t pid);

    std::vector<std::int32_t> children_;
    std::optional<rlimit> childDescriptorLimit_;
};

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
#include "platform/linux/AccessRights.h"

#include "platform/System.h"
#include "platform/linux/NumberFields.h"
#include "platform/linux/ProcFiles.h"

#include <cerrno>
#include <signal.h>
#include <string_view>
#include <unistd.h>

namespace vellmark::linux_backend {

namespace {

// Splits an access mask into the rights that can be checked and probes them one at a time. Reading
// memory and signalling are tried on the kernel itself, while renicing is worked out from user IDs
// and this program's own capabilities.
constexpr int kCapSysNice = 23;

// This program's effective capabilities, read once.
bool HasEffectiveCapability(int capability) {
    // A failure at any step gives an empty mask, which then counts as having no capability for the
    // rest of the run.
    static const std::uint64_t effective = [] {
        UniqueFd self = OpenProcDir(static_cast<std::int32_t>(::getpid()));
        ProcFileReader reader;
        const auto read = reader.Read(self.Get(), "status");
        if (!read)
            return std::uint64_t{0};
        std::string_view text = *read;
        const auto at = text.find("\nCapEff:");
        if (at == std::string_view::npos)
            return std::uint64_t{0};
        // The 8 is the length of the label with its newline, which ties the match to the start of
        // a line.
        text.remove_prefix(at + 8);
        std::string_view field;
        std::uint64_t mask = 0;
        if (!NextField(text, field) || !ParseNumber(field, mask, 16))
            return std::uint64_t{0};
        return mask;
    }();
    return (effective >> capability) & 1;
}

} // namespace

AskedRights RightsAskedBy(std::uint32_t access) {
    AskedRights rights;
    rights.query = (access & (kProcessQueryInformation | kQueryLimited)) != 0;
    rights.vmRead = (access & kProcessVmRead) != 0;
    rights.signal = (access & kProcessTerminate) != 0;
    rights.renice = (access & kProcessSetInformation) != 0;
    // All-access, 0x1F0FFF, comes out as 0x100611.
    rights.granted = access & (kProcessQueryInformation | kQueryLimited | kProcessVmRead |
                               kProcessTerminate | kSynchronize | kProcessSetInformation);
    return rights;
}

UniqueFd ProbeVmRead(int procDirFd, int& error) {
    UniqueFd maps = OpenForReading(procDirFd, "maps");
    error = maps ? 0 : errno;
    return maps;
}

int ProbeSignal(std::int32_t pid) {
    // Signal 0 delivers nothing, yet the kernel still checks that the process exists and may be
    // signalled.
    return ::kill(pid, 0) == 0 ? 0 : errno;
}

int ProbeRenice(const ProcStatus& target, std::uint32_t self) {
    if (self == 0 || HasEffectiveCapability(kCapSysNice))
        return 0;
    if (!target.hasUid)
        return EPERM;
    // A match with either of the target's first two user IDs is enough.
    return target.uid[0] == self || target.uid[1] == self ? 0 : EPERM;
}

} // namespace vellmark::linux_backend

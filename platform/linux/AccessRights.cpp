// SPDX-License-Identifier: MIT
#include "platform/linux/AccessRights.h"

#include "platform/System.h"
#include "platform/linux/NumberFields.h"
#include "platform/linux/ProcFiles.h"

#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vellmark::linux_backend {

namespace {

constexpr int kCapKill = 5;
// Splits an access mask into the rights that can be checked and probes them one at a time. Reading
// memory and signalling are tried on the kernel itself, while renicing is worked out from user IDs
// and this program's own capabilities.
constexpr int kCapSysNice = 23;

// The kernel's fixed inode number of the initial user namespace.
constexpr ino_t kInitialUserNamespaceInode = 0xEFFFFFFDU;

// This program's effective capabilities as they are now; none where its
// status cannot be read.
std::uint64_t EffectiveCapabilities() {
    UniqueFd self = OpenProcDir(static_cast<std::int32_t>(::getpid()));
    ProcFileReader reader;
    const auto read = reader.Read(self.Get(), "status");
    if (!read)
        return 0;
    std::string_view text = *read;
    const auto at = text.find("\nCapEff:");
    if (at == std::string_view::npos)
        return 0;
    text.remove_prefix(at + 8);
    std::string_view field;
    std::uint64_t mask = 0;
    if (!NextField(text, field) || !ParseNumber(field, mask, 16))
        return 0;
    return mask;
}

// This program's effective capabilities, read once.
bool HasEffectiveCapability(int capability) {
    static const std::uint64_t effective = EffectiveCapabilities();
    return (effective >> capability) & 1;
}

bool InInitialUserNamespace() {
    struct stat namespaceFile {};
    return ::stat("/proc/self/ns/user", &namespaceFile) == 0 &&
           namespaceFile.st_ino == kInitialUserNamespaceInode;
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

int ProbeRenice(const ProcStatus& target, std::uint32_t self) {
    if (self == 0 || HasEffectiveCapability(kCapSysNice))
        return 0;
    if (!target.hasUid)
        return EPERM;
    // A match with either of the target's first two user IDs is enough.
    return target.uid[0] == self || target.uid[1] == self ? 0 : EPERM;
}

SignalAnswerStability::SignalAnswerStability()
    : SignalAnswerStability(InInitialUserNamespace(), (EffectiveCapabilities() >> kCapKill) & 1) {}

bool SignalAnswerStability::Stands(const ProcStatus& target) const {
    if (!initialNamespace_)
        return false;
    if (mayKillAny_)
        return true;
    const auto* uid = target.uid;
    return target.hasUid && !target.setuidPermitted && uid[0] == uid[1] && uid[1] == uid[2] &&
           uid[2] == uid[3];
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
#include "platform/linux/CompositorClients.h"

#include "platform/linux/ProcFiles.h"
#include "platform/linux/SocketConnections.h"
#include "platform/linux/UnixSocketTable.h"

#include <algorithm>
#include <charconv>
#include <sys/stat.h>

namespace vellmark::linux_backend {

namespace {

// Descendants looked at, at most: a process with more is not told apart.
constexpr std::size_t kMostDescendants = 4096;

// How many of the process's sockets are connected to the listener bound at
// the file; -1 when its descriptors cannot be read.
int ConnectionsToFile(const UnixSocketTable& table, int procDirFd, const struct stat& file) {
    int connections = 0;
    const bool read = ForEachSocketInode(procDirFd, [&](std::uint32_t inode) {
        const auto* own = table.Find(inode);
        const auto* peer = own && own->peer != 0 ? table.Find(own->peer) : nullptr;
        if (peer && peer->inode == file.st_ino && peer->device == file.st_dev)
            ++connections;
        return true;
    });
    return read ? connections : -1;
}

// The children of each thread of the process, as the kernel lists them.
std::vector<std::int32_t> ChildrenOf(int procDirFd) {
    std::vector<std::int32_t> children;
    for (const std::int32_t tid : ThreadIds(procDirFd)) {
        const std::string list = "task/" + std::to_string(tid) + "/children";
        const UniqueFd file = OpenForReading(procDirFd, list.c_str());
        std::string text;
        if (!file || !ReadWhole(file.Get(), text))
            continue;
        const char* at = text.data();
        const char* end = text.data() + text.size();
        while (at < end) {
            std::int32_t child = 0;
            const auto parsed = std::from_chars(at, end, child);
            if (parsed.ec == std::errc() && child > 0)
                children.push_back(child);
            at = parsed.ptr == at ? at + 1 : parsed.ptr;
        }
    }
    return children;
}

} // namespace

bool IsSoleCompositorClient(const std::string& socketPath, int procDirFd, std::int32_t pid,
                            const std::vector<std::int32_t>& named) {
    struct stat file {};
    const auto table = UnixSocketTable::Read();
    if (pid <= 0 || ::stat(socketPath.c_str(), &file) != 0 || !S_ISSOCK(file.st_mode) || !table ||
        ConnectionsToFile(*table, procDirFd, file) != 1)
        return false;
    std::vector<std::int32_t> pending = ChildrenOf(procDirFd);
    std::size_t looked = 0;
    while (!pending.empty()) {
        if (++looked > kMostDescendants)
            return false;
        const std::int32_t descendant = pending.back();
        pending.pop_back();
        const UniqueFd directory = OpenProcDir(descendant);
        if (!directory)
            continue; // gone meanwhile: it holds nothing
        const bool isNamed = std::find(named.begin(), named.end(), descendant) != named.end();
        // One whose descriptors cannot be read might hold one.
        if (!isNamed && ConnectionsToFile(*table, directory.Get(), file) != 0)
            return false;
        const auto grandchildren = ChildrenOf(directory.Get());
        pending.insert(pending.end(), grandchildren.begin(), grandchildren.end());
    }
    return true;
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
#include "ProcessSample.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace vellmark::bench {

namespace {

// The numeric entries of a /proc directory.
template <typename Visit> void ForEachNumber(const std::string& path, Visit visit) {
    DIR* directory = ::opendir(path.c_str());
    // A directory that cannot be opened yields no visits and no error, so the caller's maps just
    // stay empty.
    if (directory == nullptr)
        return;
    while (const dirent* entry = ::readdir(directory)) {
        // Only the first character is tested, which is enough to pass over "." and "..".
        if (std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            visit(std::string(entry->d_name));
    }
    ::closedir(directory);
}

// The key starts with a newline so that a field matches only at the start of a line; the 2 added
// to the offset skips that newline and the colon. atol then passes over the blanks and stops at
// the unit: "VmRSS:", a tab and "1234 kB" give 1234. A field that is absent gives -1.
long StatusKiB(const std::string& status, const std::string& field) {
    const auto at = status.find("\n" + field + ":");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + field.size() + 2);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

ProcessSample SampleProcess(pid_t pid) {
    ProcessSample sample;
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream statusFile(base + "/status");
    if (!statusFile.is_open())
        return sample;
    // The newline put in front lets a search that begins with one match the first line of the file
    // too.
    const std::string status = "\n" + std::string((std::istreambuf_iterator<char>(statusFile)), {});
    // A zombie keeps its status file but no memory and no descriptors.
    sample.alive = status.find("\nState:\tZ") == std::string::npos;
    sample.residentKiB = StatusKiB(status, "VmRSS");
    sample.anonymousKiB = StatusKiB(status, "RssAnon");

    ForEachNumber(base + "/fd", [&](const std::string& number) {
        char target[PATH_MAX];
        const ssize_t length =
            ::readlink((base + "/fd/" + number).c_str(), target, sizeof target - 1);
        // A descriptor closed since the directory was listed gives -1 here and is left out.
        // readlink writes no terminating null, so the string is built from the length.
        if (length > 0)
            sample.descriptors[std::atoi(number.c_str())] = std::string(target, length);
    });
    ForEachNumber(base + "/task", [&](const std::string& tid) {
        std::ifstream commFile(base + "/task/" + tid + "/comm");
        std::string comm;
        // A thread that has ended since the listing has no name to read and is not counted, so
        // threadCount stays the sum of the counts in threads.
        if (std::getline(commFile, comm)) {
            if (tid == std::to_string(pid))
                sample.mainThread = comm;
            ++sample.threads[comm];
            ++sample.threadCount;
        }
    });
    return sample;
}

DescriptorKind KindOf(int number, const std::string& target) {
    // The number is tested before the target, so a socket or pipe on descriptors 0 to 2 counts as
    // a standard stream.
    if (number <= 2)
        return DescriptorKind::Standard;
    if (target == "/" || target == "/proc" || StartsWith(target, "/proc/") ||
        target == "anon_inode:[pidfd]")
        return DescriptorKind::Own;
    if (target == "anon_inode:[eventfd]")
        return DescriptorKind::Eventfd;
    if (StartsWith(target, "socket:"))
        return DescriptorKind::Socket;
    if (StartsWith(target, "pipe:"))
        return DescriptorKind::Pipe;
    return DescriptorKind::Other;
}

const char* KindName(DescriptorKind kind) {
    switch (kind) {
    case DescriptorKind::Standard:
        return "standard streams";
    case DescriptorKind::Own:
        return "own (/proc, pidfd)";
    case DescriptorKind::Eventfd:
        return "eventfd";
    case DescriptorKind::Socket:
        return "socket";
    case DescriptorKind::Pipe:
        return "pipe";
    case DescriptorKind::Other:
        return "other";
    }
    return "other";
}

std::string TargetGroup(const std::string& target) {
    if (StartsWith(target, "socket:"))
        return "socket";
    if (StartsWith(target, "pipe:"))
        return "pipe";
    // Index 6 is the first character after "/proc/", and the size test makes sure it exists.
    // "/proc/42" and "/proc/42/stat" both become "/proc/PID", while "/proc/meminfo" keeps its own
    // path.
    if (StartsWith(target, "/proc/") && target.size() > 6 &&
        std::isdigit(static_cast<unsigned char>(target[6])))
        return "/proc/PID";
    return target;
}

} // namespace vellmark::bench

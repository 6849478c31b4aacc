// SPDX-License-Identifier: MIT
// What another process holds at one moment, as its /proc directory shows
// it: its descriptors by what they lead to, its threads by name, and its
// resident memory. For the soak, which watches the window for growth.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>

namespace vellmark::bench {

struct ProcessSample {
    bool alive = false;
    // Descriptor number -> the target of its /proc/PID/fd link
    // ("anon_inode:[eventfd]", "socket:[123]", "/proc/42", ...).
    std::map<int, std::string> descriptors;
    // Thread name (comm) -> how many threads have it.
    std::map<std::string, int> threads;
    int threadCount = 0;
    std::string mainThread; // the name of the thread whose ID is the process's
    long residentKiB = -1;  // VmRSS
    long anonymousKiB = -1; // RssAnon: the heap, stacks and other private memory
};

ProcessSample SampleProcess(pid_t pid);

// The sorts of descriptor the soak tells apart. The program's own are the
// /proc directories and pidfds of its process backend (and the "/" it
// keeps in their slot); the standard streams are what it was started with;
// the rest come from Qt and the libraries under it.
enum class DescriptorKind { Standard, Own, Eventfd, Socket, Pipe, Other };
DescriptorKind KindOf(int number, const std::string& target);
const char* KindName(DescriptorKind kind);

// The kind of a target with its varying part left out, for grouping:
// "socket", "pipe", "anon_inode:[eventfd]", "/proc/PID", or the path.
std::string TargetGroup(const std::string& target);

} // namespace vellmark::bench

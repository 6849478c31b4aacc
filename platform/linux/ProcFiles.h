// SPDX-License-Identifier: MIT
// Reading the files of a process's /proc directory relative to its
// directory descriptor. Every read may fail: the process may be gone.
#pragma once

#include "platform/linux/UniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::linux_backend {

// Opens /proc/PID as a path descriptor; errno is set on failure.
UniqueFd OpenProcDir(std::int32_t pid);
// The same relative to an open /proc (a path descriptor will do), which
// spares the walk from the root; from the root where proc is -1.
UniqueFd OpenProcDir(int proc, std::int32_t pid);

// Reads whole files whose text the kernel makes in one piece at the open
// or first read (stat, status, auxv): one read() while the file fits the
// buffer, which grows for a longer one. The buffer is kept for the next
// read; one grown past the common size goes again by Release.
class ProcFileReader {
public:
    // The whole text, valid until the next call; nothing, with errno set,
    // when the file cannot be read.
    std::optional<std::string_view> Read(int dirFd, const char* name);
    // The same, keeping the opened file in kept for ReadAgain.
    std::optional<std::string_view> Read(int dirFd, const char* name, UniqueFd& kept);
    // The whole text of a file opened before, made anew: the kernel makes
    // it again for a read from its start.
    std::optional<std::string_view> ReadAgain(int fd);
    // Gives back a buffer that grew past the common size.
    void Release();
    std::size_t Capacity() const { return buffer_.size(); }

private:
    std::vector<char> buffer_;
};

// Reads from an open descriptor to its end; false with errno.
bool ReadWhole(int fd, std::string& text);

// Whether a failed look's errno says the process is gone (no such
// process, or its /proc files no longer there).
inline bool Gone(int error) {
    return error == ESRCH || error == ENOENT;
}

// Opens a file of the directory for reading; errno is set on failure.
UniqueFd OpenForReading(int dirFd, const char* name);

// The whole target of a symbolic link in the directory; false with errno.
bool ReadProcLink(int dirFd, const char* name, std::string& target);

// The IDs of the threads in a process's task directory, which lists its
// threads and no other process's; none when it cannot be read.
std::vector<std::int32_t> ThreadIds(int procDirFd);

} // namespace vellmark::linux_backend

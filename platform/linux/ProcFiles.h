// Reading the small files of a process's /proc directory relative to its
// directory descriptor. Every read may fail: the process may be gone.
#pragma once

#include "platform/linux/UniqueFd.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vellmark::linux_backend {

// Opens /proc/PID as a path descriptor; errno is set on failure.
UniqueFd OpenProcDir(std::int32_t pid);

// Reads the file into buffer (one read() in the common case); the text
// read, or -1 with errno set. A file larger than the buffer is cut short.
long ReadProcFile(int dirFd, const char* name, std::span<char> buffer);

// Reads from an open descriptor to its end; false with errno.
bool ReadWhole(int fd, std::string& text);

// Opens a file of the directory for reading; errno is set on failure.
UniqueFd OpenForReading(int dirFd, const char* name);

// The target of a symbolic link in the directory; false with errno.
bool ReadProcLink(int dirFd, const char* name, std::string& target);

} // namespace vellmark::linux_backend

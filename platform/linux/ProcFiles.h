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

// Reads the whole file into text, reusing its capacity; false with errno.
bool ReadProcFileWhole(int dirFd, const char* name, std::string& text);

// The target of a symbolic link in the directory; false with errno.
bool ReadProcLink(int dirFd, const char* name, std::string& target);

// True when the file opens for reading (the kernel's access check for it).
bool CanOpen(int dirFd, const char* name, int& error);

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
// The request that asks the kernel about one mapping of a process, on the
// process's open maps (Linux 6.11 and later), laid out as the kernel's
// interface has it; older headers do not declare it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/ioctl.h>

namespace vellmark::linux_backend {

struct ProcMapQuery {
    std::uint64_t size;
    std::uint64_t queryFlags;
    std::uint64_t queryAddress;
    std::uint64_t vmaStart;
    std::uint64_t vmaEnd;
    std::uint64_t vmaFlags;
    std::uint64_t vmaPageSize;
    std::uint64_t vmaOffset;
    std::uint64_t inode;
    std::uint32_t devMajor;
    std::uint32_t devMinor;
    std::uint32_t vmaNameSize;
    std::uint32_t buildIdSize;
    std::uint64_t vmaNameAddress;
    std::uint64_t buildIdAddress;
};
static_assert(sizeof(ProcMapQuery) == 104);

inline constexpr unsigned long kProcMapQuery = _IOWR('f', 17, ProcMapQuery);
// Query flags: the mapping must be executable; the one at the address or
// the next above it; one of a file.
inline constexpr std::uint64_t kQueryExecutable = 0x04;
inline constexpr std::uint64_t kQueryCoveringOrNext = 0x10;
inline constexpr std::uint64_t kQueryFileBacked = 0x20;
// A path as the kernel writes it: at most a page, its terminating zero in.
inline constexpr std::size_t kQueryNameRoom = 4096;

// The request for the lowest executable mapping of a file that ends above
// from, its path to be written to name (kQueryNameRoom bytes).
inline ProcMapQuery ExecutableFileMappingFrom(std::uint64_t from, char* name) {
    ProcMapQuery query{};
    query.size = sizeof query;
    query.queryFlags = kQueryCoveringOrNext | kQueryFileBacked | kQueryExecutable;
    query.queryAddress = from;
    query.vmaNameAddress = reinterpret_cast<std::uintptr_t>(name);
    query.vmaNameSize = static_cast<std::uint32_t>(kQueryNameRoom);
    return query;
}

} // namespace vellmark::linux_backend

// SPDX-License-Identifier: MIT
// Giving freed memory back to the system after the number of processes
// fell steeply. The C library keeps the room of freed records for later
// use, so without this a spike of thousands of processes would leave the
// program as large as at its peak.
#pragma once

#include <cstddef>

namespace vellmark::linux_backend {

class SpikeTrimmer {
public:
    // Told the number of handles held at each enumeration (the records of
    // the refresh before): true once that number has fallen by at least
    // kFall since its highest value after the last trim.
    bool ShouldTrim(std::size_t held);

    static constexpr std::size_t kFall = 512;

private:
    std::size_t peak_ = 0;
};

// Returns the free memory of the heap to the system where the C library
// can (glibc); nothing elsewhere.
void ReturnFreedMemory();

} // namespace vellmark::linux_backend

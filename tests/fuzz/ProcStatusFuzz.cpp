// SPDX-License-Identifier: MIT
// /proc/PID/status text: sizes are whole kilobytes in bytes and never
// negative, and a line the parser does not use changes nothing.
#include "platform/linux/ProcStatus.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <string>

using vellmark::linux_backend::ParseProcStatus;
using vellmark::linux_backend::ProcStatus;

namespace {

bool Same(const ProcStatus& a, const ProcStatus& b) {
    return a.hasTgid == b.hasTgid && a.tgid == b.tgid && a.hasUid == b.hasUid &&
           std::memcmp(a.uid, b.uid, sizeof a.uid) == 0 && a.vmPeak == b.vmPeak &&
           a.vmSize == b.vmSize && a.vmLck == b.vmLck && a.vmHwm == b.vmHwm && a.vmRss == b.vmRss &&
           a.vmData == b.vmData && a.vmExe == b.vmExe && a.vmLib == b.vmLib && a.vmStk == b.vmStk &&
           a.vmPte == b.vmPte && a.vmSwap == b.vmSwap;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ProcStatus status = ParseProcStatus(text);
    for (const std::int64_t bytes :
         {status.vmPeak, status.vmSize, status.vmLck, status.vmHwm, status.vmRss, status.vmData,
          status.vmExe, status.vmLib, status.vmStk, status.vmPte, status.vmSwap})
        FUZZ_CHECK(bytes >= 0 && bytes % 1024 == 0);
    // What cannot be read stays at its default.
    FUZZ_CHECK(status.hasTgid || status.tgid == 0);
    FUZZ_CHECK(status.hasUid || (status.uid[0] == 0 && status.uid[1] == 0 && status.uid[2] == 0 &&
                                 status.uid[3] == 0));
    FUZZ_CHECK(Same(status, ParseProcStatus("Name:\tVmRSS: 1 kB\n" + text)));
    return 0;
}

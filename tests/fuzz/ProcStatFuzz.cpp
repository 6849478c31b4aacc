// SPDX-License-Identifier: MIT
// /proc/PID/stat text: the name lies within the text between the first
// '(' and the last ')', and a parsed text reads the same whatever fields
// follow the ones used.
#include "platform/linux/ProcStat.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>

using vellmark::linux_backend::ParseProcStat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto stat = ParseProcStat(text);
    if (!stat)
        return 0;
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    FUZZ_CHECK(stat->comm.data() == text.data() + open + 1);
    FUZZ_CHECK(stat->comm.size() == close - open - 1);
    FUZZ_CHECK(stat->state != ' ' && stat->state != '\t' && stat->state != '\n');

    const std::string longer = text + " 17 18 19\n";
    const auto again = ParseProcStat(longer);
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->comm == stat->comm && again->state == stat->state);
    FUZZ_CHECK(again->ppid == stat->ppid && again->flags == stat->flags);
    FUZZ_CHECK(again->minorFaults == stat->minorFaults && again->majorFaults == stat->majorFaults);
    FUZZ_CHECK(again->nice == stat->nice && again->startTime == stat->startTime);
    FUZZ_CHECK(again->virtualSize == stat->virtualSize);
    FUZZ_CHECK(again->residentPages == stat->residentPages);
    return 0;
}

// SPDX-License-Identifier: MIT
// One /proc/PID/maps line: a parsed range is ordered, the path lies within
// the line and starts past the padding; the path helpers stay inside it.
#include "platform/linux/ProcMaps.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>

using namespace vellmark::linux_backend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    MapsLine parsed;
    if (!ParseMapsLine(line, parsed))
        return 0;
    FUZZ_CHECK(parsed.start <= parsed.end);
    if (!parsed.path.empty()) {
        FUZZ_CHECK(parsed.path.data() >= line.data());
        FUZZ_CHECK(parsed.path.data() + parsed.path.size() == line.data() + line.size());
        FUZZ_CHECK(parsed.path.front() != ' ');
    }
    const std::string_view kept = WithoutDeletedMark(parsed.path);
    FUZZ_CHECK(kept.data() == parsed.path.data() && kept.size() <= parsed.path.size());
    FUZZ_CHECK(!kept.empty() || parsed.path.empty());
    const std::string_view base = BaseNameOf(kept);
    FUZZ_CHECK(base.find('/') == std::string_view::npos);
    FUZZ_CHECK(base.data() + base.size() == kept.data() + kept.size());
    return 0;
}

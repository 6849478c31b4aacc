// SPDX-License-Identifier: MIT
// The command-line splitter: it refuses with std::invalid_argument only;
// what it splits is at least one argument without a NUL, and the
// arguments quoted again split back into themselves.
#include "platform/linux/CommandLine.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using vellmark::linux_backend::SplitCommandLine;

namespace {

std::string SingleQuoted(const std::string& argument) {
    std::string quoted = "'";
    for (const char c : argument)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    try {
        arguments = SplitCommandLine(line);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    FUZZ_CHECK(!arguments.empty());
    std::string requoted;
    for (const auto& argument : arguments) {
        FUZZ_CHECK(argument.find('\0') == std::string::npos);
        requoted += SingleQuoted(argument) + " ";
    }
    FUZZ_CHECK(SplitCommandLine(requoted) == arguments);
    return 0;
}

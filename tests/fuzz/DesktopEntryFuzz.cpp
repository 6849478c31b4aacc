// SPDX-License-Identifier: MIT
// A desktop entry's text: an entry has a name; its program is one word
// without blanks unless quoted; the same text with CR LF line ends reads
// the same.
#include "platform/linux/DesktopEntries.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>

using namespace vellmark::linux_backend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto entry = ParseDesktopEntry(text);

    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const auto again = ParseDesktopEntry(crlf);
    FUZZ_CHECK(entry.has_value() == again.has_value());
    if (entry) {
        FUZZ_CHECK(!entry->name.empty());
        FUZZ_CHECK(entry->name == again->name && entry->execProgram == again->execProgram &&
                   entry->tryExec == again->tryExec && entry->hidden == again->hidden);
    }

    // The whole input as an Exec value.
    const std::string program = ExecProgram(text);
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos || text[first] != '"')
        FUZZ_CHECK(program.find_first_of(" \t") == std::string::npos);
    FUZZ_CHECK(program.size() <= text.size());
    return 0;
}

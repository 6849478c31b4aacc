// SPDX-License-Identifier: MIT
// The list-processes example against real processes whose names carry
// control characters: every process stays on one line of its own, and no
// control character reaches the terminal.
#include "tests/linux/ChildProcesses.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>

namespace vellmark {
namespace {

// Compares the output of one run of the example with children whose program files have control
// characters in their names. Those children are started and seen asleep first, so they are there
// to be listed when the output is taken. The whole output is then checked byte by byte and split
// into lines grouped by the number each starts with. OutputOf gives an empty text if the pipe
// cannot be opened, which the test then reports as missing lines.
std::string OutputOf(const std::string& command) {
    std::string output;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return output;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;)
        output.append(buffer.data(), n);
    return output;
}

TEST(ListProcessesExample, PrintsControlCharactersInNamesAsQuestionMarks) {
    struct Case {
        std::string fileName;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"forged\n    1  init", "forged?    1  init"},
        {"clear\x1b[2J", "clear?[2J"},
        {"tab\tand\rreturn", "tab?and?return"},
    };
    // Declared ahead of children, so the copies are destroyed after the group that runs them.
    std::vector<std::unique_ptr<testing::ProgramCopy>> copies;
    testing::ChildGroup children;
    std::vector<pid_t> pids;
    for (const Case& c : cases) {
        copies.push_back(std::make_unique<testing::ProgramCopy>(VELLMARK_PAUSE_CHILD, c.fileName));
        pids.push_back(children.Start(copies.back()->Path()));
        ASSERT_TRUE(testing::AwaitSleepingIn(pids.back(), copies.back()->Path()));
    }

    const std::string output = OutputOf(VELLMARK_LIST_PROCESSES);
    for (const char c : output) {
        // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then count as below 0x20;
        // as unsigned char it passes.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7F)) << "byte " << int(byte);
    }
    std::map<pid_t, std::vector<std::string>> linesOf;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        pid_t pid = 0;
        // Were the newline of the first name printed raw, its second half would be filed under PID
        // 1, and the child's own line would lack the expected text.
        if (fields >> pid)
            linesOf[pid].push_back(line);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& found = linesOf[pids[i]];
        ASSERT_EQ(found.size(), 1u) << cases[i].shown;
        EXPECT_NE(found[0].find("  " + cases[i].shown + " "), std::string::npos) << found[0];
    }
}

} // namespace
} // namespace vellmark

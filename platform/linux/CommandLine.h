// SPDX-License-Identifier: MIT
// Splitting a command line into arguments by the shell's quoting rules,
// without a shell: nothing is expanded, and $, globs, ~, ; | & and the
// like reach the program as plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellmark::linux_backend {

// Throws std::invalid_argument for an empty command line and for one
// with an unbalanced quote, a trailing lone backslash or a NUL.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

} // namespace vellmark::linux_backend

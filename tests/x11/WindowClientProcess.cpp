// SPDX-License-Identifier: MIT
#include "tests/x11/WindowClientProcess.h"

#include <sstream>
#include <stdexcept>

namespace vellmark::testing {

// Starts the client with DISPLAY naming the given server, then blocks on its first line, "ready"
// followed by window IDs; these fill windows_ in the order printed, the main window first and an
// owned one second.
WindowClientProcess::WindowClientProcess(const std::string& displayName,
                                         const std::vector<std::string>& options)
    : process_(VELLMARK_WINDOW_CLIENT, options, {"DISPLAY=" + displayName}) {
    std::istringstream ready(NextLine());
    std::string word;
    ready >> word;
    for (unsigned long window = 0; ready >> window;)
        windows_.push_back(window);
    // The client is killed and reaped as process_ goes.
    if (word != "ready" || windows_.empty())
        throw std::runtime_error("the window client did not get ready");
}

} // namespace vellmark::testing

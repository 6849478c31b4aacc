// SPDX-License-Identifier: MIT
// An X server of a test's own: Xvfb on a display number it picks itself,
// ended by its PID when the fixture goes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vellmark::testing {

// What the server does when its last client leaves. The tests' servers
// stay as they are by default, so that a test's own short connections
// (looking for a window, say) never reset the server under a client that
// is still connecting.
enum class WhenEmpty { Stay, Reset };

class XvfbServer {
public:
    // extraArguments go to Xvfb as they are, e.g. {"-extension", "X-Resource"}.
    // Throws std::runtime_error when the server does not come up.
    explicit XvfbServer(const std::vector<std::string>& extraArguments = {},
                        WhenEmpty whenEmpty = WhenEmpty::Stay);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N"
    const std::string& DisplayName() const { return displayName_; }
    pid_t Pid() const { return pid_; }

    // Ends the server now (its clients lose their connections).
    void Stop();

private:
    pid_t pid_ = 0;
    std::string displayName_;
};

} // namespace vellmark::testing

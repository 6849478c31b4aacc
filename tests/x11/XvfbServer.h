// SPDX-License-Identifier: MIT
// An X server of a test's own: Xvfb on a display number it picks itself,
// ended by its PID when the fixture goes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vellmark::testing {

class XvfbServer {
public:
    // extraArguments go to Xvfb as they are, e.g. {"-extension", "X-Resource"}.
    // Throws std::runtime_error when the server does not come up.
    explicit XvfbServer(const std::vector<std::string>& extraArguments = {});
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

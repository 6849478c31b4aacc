// SPDX-License-Identifier: MIT
// A process handle that its opener closes on every path, through the
// system that issued it.
#pragma once

#include "platform/System.h"

namespace vellmark {

class OpenedProcess {
public:
    OpenedProcess(System& system, ProcessHandle handle) : system_(system), handle_(handle) {}
    ~OpenedProcess() {
        if (handle_)
            system_.CloseHandle(handle_);
    }
    OpenedProcess(const OpenedProcess&) = delete;
    OpenedProcess& operator=(const OpenedProcess&) = delete;

    explicit operator bool() const { return static_cast<bool>(handle_); }
    ProcessHandle get() const { return handle_; }

private:
    System& system_;
    ProcessHandle handle_;
};

} // namespace vellmark

// SPDX-License-Identifier: MIT
// A client of sway's IPC socket ($SWAYSOCK): one request, one reply, all
// of it done by a deadline.
#pragma once

#include "platform/Deadline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::wayland {

inline constexpr std::uint32_t kSwayRunCommand = 0;
inline constexpr std::uint32_t kSwayGetTree = 4;

class SwayIpc {
public:
    // Connects to the socket at path; not connected when that fails. The
    // connecting and every exchange end by the deadline.
    SwayIpc(const std::string& path, Deadline deadline);
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // Whether the compositor failed to take the connection, a request or
    // its reply's bytes by the deadline (rather than refusing or closing).
    bool Missed() const { return missed_; }
    // The reply's payload to a message of the given type; nothing when the
    // compositor does not answer in time, answers another type, or sends
    // more than a reply may hold. A failed exchange closes the connection.
    std::optional<std::string> Request(std::uint32_t type, std::string_view payload);

private:
    bool SendAll(const char* data, std::size_t size);
    bool ReceiveAll(char* data, std::size_t size);
    // Waits for the events on the socket until the deadline; false, and
    // missed, once it passed.
    bool Await(short events);
    void Close();

    int fd_ = -1;
    Patience patience_;
    bool missed_ = false;
};

} // namespace vellmark::wayland

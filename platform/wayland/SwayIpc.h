// SPDX-License-Identifier: MIT
// A client of sway's IPC socket ($SWAYSOCK): one request, one reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::wayland {

inline constexpr std::uint32_t kSwayRunCommand = 0;
inline constexpr std::uint32_t kSwayGetTree = 4;

class SwayIpc {
public:
    // Connects to the socket at path; not connected when that fails.
    explicit SwayIpc(const std::string& path);
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // The reply's payload to a message of the given type; nothing when the
    // compositor does not answer in time, answers another type, or sends
    // more than a reply may hold. A failed exchange closes the connection.
    std::optional<std::string> Request(std::uint32_t type, std::string_view payload);

private:
    bool SendAll(const char* data, std::size_t size);
    bool ReceiveAll(char* data, std::size_t size);
    void Close();

    int fd_ = -1;
};

} // namespace vellmark::wayland

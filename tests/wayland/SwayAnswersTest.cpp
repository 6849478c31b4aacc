// SPDX-License-Identifier: MIT
// What the sway services remember of their own close requests, against a
// stand-in for sway's IPC socket whose tree each test writes: a window
// that a process showed after it was asked to close counts as the asked
// window's, until the process has no window left; its PID may then name
// another process, whose windows are its own again.
#include "platform/System.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/SwayWindowServices.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vellmark::wayland {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::int32_t kEditor = 4242;

// Answers get_tree with the tree of the moment and every command with
// success, one connection at a time, on a thread of its own.
class FakeSway {
public:
    FakeSway() {
        char folder[] = "/tmp/vellmark-fake-sway-XXXXXX";
        folder_ = ::mkdtemp(folder);
        path_ = folder_ + "/ipc";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0)
            ADD_FAILURE() << "cannot listen at " << path_;
        server_ = std::thread([this] { Serve(); });
    }
    ~FakeSway() {
        ::shutdown(listener_, SHUT_RDWR);
        server_.join();
        ::close(listener_);
        std::filesystem::remove_all(folder_);
    }
    FakeSway(const FakeSway&) = delete;
    FakeSway& operator=(const FakeSway&) = delete;

    const std::string& Path() const { return path_; }
    // The views as (container ID, PID), Wayland-native and visible.
    void SetViews(const std::vector<std::pair<int, std::int32_t>>& views) {
        std::string nodes;
        for (const auto& [conId, pid] : views)
            nodes += std::string(nodes.empty() ? "" : ",") + R"({"id":)" + std::to_string(conId) +
                     R"(,"pid":)" + std::to_string(pid) +
                     R"(,"shell":"xdg_shell","visible":true,"app_id":"editor"})";
        const std::lock_guard lock(mutex_);
        tree_ = R"({"id":1,"nodes":[)" + nodes + "]}";
    }
    std::vector<std::string> Commands() {
        const std::lock_guard lock(mutex_);
        return commands_;
    }

private:
    void Serve() {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            while (Answer(client)) {
            }
            ::close(client);
        }
    }
    bool Answer(int client) {
        char header[sizeof kMagic + 8];
        if (::recv(client, header, sizeof header, MSG_WAITALL) != sizeof header)
            return false;
        std::uint32_t length = 0;
        std::uint32_t type = 0;
        std::memcpy(&length, header + sizeof kMagic, 4);
        std::memcpy(&type, header + sizeof kMagic + 4, 4);
        std::string payload(length, '\0');
        if (length > 0 && ::recv(client, payload.data(), length, MSG_WAITALL) != ssize_t(length))
            return false;
        std::string reply;
        {
            const std::lock_guard lock(mutex_);
            if (type == kSwayGetTree) {
                reply = tree_;
            } else {
                commands_.push_back(payload);
                reply = R"([{"success":true}])";
            }
        }
        const auto replyLength = static_cast<std::uint32_t>(reply.size());
        std::memcpy(header + sizeof kMagic, &replyLength, 4);
        return ::send(client, header, sizeof header, MSG_NOSIGNAL) == sizeof header &&
               ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL) == ssize_t(reply.size());
    }

    std::string folder_;
    std::string path_;
    int listener_ = -1;
    std::thread server_;
    std::mutex mutex_;
    std::string tree_ = R"({"id":1,"nodes":[]})";
    std::vector<std::string> commands_;
};

class SwayAnswers : public ::testing::Test {
protected:
    FakeSway sway_;
    // Every process but this one holds its connection.
    SwayWindowServices services_{
        [](std::int32_t pid, const std::vector<std::int32_t>&) { return pid != ::getpid(); },
        sway_.Path()};

    static WindowHandle Handle(int conId) {
        return WindowHandle{kDesktopWindowTag | static_cast<std::uintptr_t>(conId)};
    }
    std::intptr_t OwnerOf(int conId) {
        return services_.GetWindowLong(Handle(conId), kGwlHwndParent);
    }
};

TEST_F(SwayAnswers, AWindowShownAfterTheRequestIsTheAskedWindowsUntilTheProcessHasNone) {
    sway_.SetViews({{10, kEditor}});
    ASSERT_TRUE(services_.PostMessage(Handle(10), kWmClose, 0, 0));
    EXPECT_EQ(sway_.Commands(), std::vector<std::string>{"[con_id=10] kill"});
    // Its save prompt.
    sway_.SetViews({{10, kEditor}, {12, kEditor}});
    EXPECT_EQ(OwnerOf(10), 0);
    EXPECT_EQ(OwnerOf(12), static_cast<std::intptr_t>(Handle(10).value));
    // Asked again, it still answers with the same prompt.
    ASSERT_TRUE(services_.PostMessage(Handle(10), kWmClose, 0, 0));
    EXPECT_EQ(OwnerOf(12), static_cast<std::intptr_t>(Handle(10).value));
    // Gone; the PID then names another process, whose window is its own.
    sway_.SetViews({});
    EXPECT_EQ(OwnerOf(12), 0);
    sway_.SetViews({{20, kEditor}});
    EXPECT_EQ(OwnerOf(20), 0);
}

} // namespace
} // namespace vellmark::wayland

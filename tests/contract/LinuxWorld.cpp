// SPDX-License-Identifier: MIT
// The seam contract on the Linux backend: real children of the test, and
// real X11 clients on an Xvfb of the test program's own.
#include "platform/linux/LinuxSystem.h"
#include "tests/contract/SeamContract.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/x11/WindowClientProcess.h"
#include "tests/x11/XvfbServer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vellmark::contract {
namespace {

using testing::WindowClientProcess;
using testing::XvfbServer;

constexpr int kReuseAttempts = 5;

// One server for the whole test program, started when a test first needs
// windows; the backend's window services read DISPLAY when they connect.
XvfbServer& Server() {
    static const auto server = [] {
        auto started = std::make_unique<XvfbServer>();
        ::setenv("DISPLAY", started->DisplayName().c_str(), 1);
        return started;
    }();
    return *server;
}

class LinuxWorld final : public SeamWorld {
public:
    ~LinuxWorld() override {
        for (const pid_t pid : children_)
            testing::KillAndReap(pid);
    }

    System& SystemUnderTest() override { return system_; }

    std::int32_t StartWaiting() override {
        children_.push_back(testing::SpawnProgram(VELLMARK_PAUSE_CHILD));
        if (!testing::AwaitSleepingIn(children_.back(), VELLMARK_PAUSE_CHILD))
            throw std::runtime_error("the waiting child did not get ready");
        return children_.back();
    }
    std::string WaitingBaseName() override { return "vellmark-test-PauseChild"; }
    std::string WaitingPath() override {
        return std::filesystem::canonical(VELLMARK_PAUSE_CHILD).string();
    }
    std::string WaitingCommandLine() override { return "'" + WaitingPath() + "'"; }
    std::string MissingCommandLine() override { return "/nonexistent/vellmark-no-such-program"; }

    void EndFromOutside(std::int32_t pid) override {
        for (auto& client : clients_) {
            if (client->Pid() == pid) {
                ::kill(pid, SIGKILL);
                client->AwaitExit();
                return;
            }
        }
        const auto child = std::find(children_.begin(), children_.end(), pid);
        if (child == children_.end())
            throw std::logic_error("not a child of this world");
        testing::KillAndReap(pid);
        children_.erase(child);
    }
    bool Running(std::int32_t pid) override {
        for (auto& client : clients_) {
            if (client->Pid() == pid)
                return client->IsRunning();
        }
        return testing::IsRunning(pid);
    }
    // PIDs stay below pid_max.
    std::int32_t UnusedId() override {
        std::ifstream file("/proc/sys/kernel/pid_max");
        std::int32_t pidMax = 0;
        file >> pidMax;
        return pidMax;
    }
    void Pause(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    // Only as process 1 of a PID namespace of the test's own (the build
    // registers such a run), where handing out a PID again on purpose
    // disturbs no other process: the next PID is set to the one wanted.
    std::optional<std::int32_t> ReuseId(std::int32_t pid) override {
        if (::getpid() != 1)
            return std::nullopt;
        for (int attempt = 0; attempt < kReuseAttempts; ++attempt) {
            std::ofstream lastPid("/proc/sys/kernel/ns_last_pid");
            lastPid << pid - 1;
            lastPid.close();
            if (!lastPid)
                return std::nullopt;
            const pid_t child = testing::SpawnProgram(VELLMARK_PAUSE_CHILD);
            if (child == pid) {
                children_.push_back(child);
                if (!testing::AwaitSleepingIn(child, VELLMARK_PAUSE_CHILD))
                    throw std::runtime_error("the waiting child did not get ready");
                return child;
            }
            testing::KillAndReap(child);
        }
        return std::nullopt;
    }
    // A process that this one may not signal: process 1, for a user other
    // than its own (the build registers a run as such a user). It is only
    // asked for access, never signalled.
    std::optional<std::int32_t> DenyingProcess() override {
        if (::kill(1, 0) == 0 || errno != EPERM)
            return std::nullopt;
        return 1;
    }

    bool HasWindows() override { return true; }
    // The start of the module's first executable mapping.
    bool ModuleHandlesAreBases() override { return false; }
    WindowedProcess StartWindowed(WindowKind kind) override {
        std::vector<std::string> options;
        if (kind == WindowKind::IgnoresRequest)
            options = {"--on-delete=ignore"};
        else if (kind == WindowKind::OwnedByHidden)
            options = {"--unmapped", "--owned"};
        else if (kind == WindowKind::HiddenUnowned)
            options = {"--unmapped"};
        clients_.push_back(std::make_unique<WindowClientProcess>(Server().DisplayName(), options));
        const WindowClientProcess& client = *clients_.back();
        WindowedProcess process;
        process.pid = client.Pid();
        process.unowned = WindowHandle{client.MainWindow()};
        if (kind == WindowKind::OwnedByHidden)
            process.owned = WindowHandle{client.OwnedWindow()};
        process.unownedClass = "VellmarkClient";
        return process;
    }

private:
    linux_backend::LinuxSystem system_;
    std::vector<pid_t> children_;
    std::vector<std::unique_ptr<WindowClientProcess>> clients_;
};

VELLMARK_SEAM_CONTRACT_FOR(Linux, WorldFactory{"Linux", [] {
                                                   return std::unique_ptr<SeamWorld>(
                                                       std::make_unique<LinuxWorld>());
                                               }});

} // namespace
} // namespace vellmark::contract

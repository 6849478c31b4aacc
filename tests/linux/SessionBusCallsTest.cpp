// SPDX-License-Identifier: MIT
// The session-bus calls against a bus daemon of the test's own: calls and
// their replies, errors by name, a call made to us, and a stopped bus
// that is given up on by the deadline.
#include "platform/linux/SessionBusCalls.h"

#include "tests/support/Await.h"
#include "tests/support/ClientProcess.h"
#include "tests/support/StoppedProcess.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace vellmark::linux_backend {
namespace {

namespace fs = std::filesystem;
using testing::ClientProcess;

const BusMethod kGetNameOwner{"org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "GetNameOwner"};

// A bus daemon listening in a folder of the test's own, named by
// DBUS_SESSION_BUS_ADDRESS for the test's scope.
class OwnBus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/vellmark-bus-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        const std::string config = folder_ + "/bus.conf";
        std::ofstream(config) << "<busconfig><type>session</type>"
                              << "<listen>unix:path=" << folder_ << "/bus</listen>"
                              << "<auth>EXTERNAL</auth><policy context=\"default\">"
                              << "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                              << "<allow own=\"*\"/>"
                              << "</policy></busconfig>\n";
        daemon_ = std::make_unique<ClientProcess>(
            "/usr/bin/dbus-daemon",
            std::vector<std::string>{"--nofork", "--print-address", "--config-file=" + config},
            std::vector<std::string>{});
        address_ = daemon_->NextLine();
    }
    static void TearDownTestSuite() {
        daemon_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    void SetUp() override {
        if (address_.empty())
            GTEST_SKIP() << "no bus daemon can start here";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

    static inline std::string folder_;
    static inline std::string address_;
    static inline std::unique_ptr<ClientProcess> daemon_;
};

TEST_F(OwnBus, ACallGivesItsReplyAndARefusalItsErrorName) {
    SessionBus bus(DeadlineFromNow());
    ASSERT_TRUE(bus.Connected());
    ASSERT_FALSE(bus.UniqueName().empty());
    auto owner = bus.Call(kGetNameOwner, {std::string("org.freedesktop.DBus")});
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->ReadString(), "org.freedesktop.DBus");
    EXPECT_EQ(owner->ReadString(), std::nullopt);

    EXPECT_FALSE(bus.Call(kGetNameOwner, {std::string("org.example.Absent")}));
    EXPECT_EQ(bus.LastErrorName(), "org.freedesktop.DBus.Error.NameHasNoOwner");
    EXPECT_FALSE(bus.Missed());
}

TEST_F(OwnBus, TheBusDaemonTellsOwnersAndTheirProcessAndUser) {
    SessionBus bus(DeadlineFromNow());
    ASSERT_TRUE(bus.Connected());
    EXPECT_EQ(bus.NameOwner("org.freedesktop.DBus"), "org.freedesktop.DBus");
    EXPECT_EQ(bus.NameOwner("org.example.Absent"), std::nullopt);
    EXPECT_EQ(bus.ConnectionPid(bus.UniqueName()), ::getpid());
    EXPECT_EQ(bus.ConnectionUser(bus.UniqueName()), ::geteuid());
    EXPECT_EQ(bus.ConnectionPid(":1.999999"), std::nullopt);
}

TEST_F(OwnBus, NoAddressIsNoConnection) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    SessionBus bus(DeadlineFromNow());
    EXPECT_FALSE(bus.Connected());
    EXPECT_FALSE(bus.Call(kGetNameOwner, {std::string("org.freedesktop.DBus")}));
}

// Only the expected sender's calls are taken; a stranger's are refused.
TEST_F(OwnBus, ACallToOurObjectIsTakenFromTheExpectedSenderOnly) {
    const auto patience = std::chrono::seconds(30);
    SessionBus listener(DeadlineFromNow(patience));
    SessionBus stranger(DeadlineFromNow(patience));
    SessionBus expected(DeadlineFromNow(patience));
    ASSERT_TRUE(listener.Connected() && stranger.Connected() && expected.Connected());
    const BusMethod hand{listener.UniqueName(), "/org/vellmark/Test", "org.vellmark.Test", "Hand"};
    ASSERT_TRUE(listener.Listen(hand.path, hand.interface, hand.member, expected.UniqueName()));
    // The callers wait for their replies while the listener takes the
    // calls: the stranger's first, then the expected one's.
    std::string strangersError;
    auto answered = std::async(std::launch::async, [&] {
        if (stranger.Call(hand, {std::string("stranger")}))
            return false;
        strangersError = stranger.LastErrorName();
        return expected.Call(hand, {std::string("windows")}).has_value();
    });
    EXPECT_EQ(listener.Receive(), "windows");
    EXPECT_TRUE(answered.get());
    EXPECT_EQ(strangersError, "org.freedesktop.DBus.Error.AccessDenied");
}

// A stopped bus daemon answers nothing: the call gives up by the deadline
// and says it missed it.
TEST_F(OwnBus, AStoppedBusIsGivenUpOn) {
    SessionBus bus(DeadlineFromNow());
    ASSERT_TRUE(bus.Connected());
    testing::StoppedProcess stopped(daemon_->Pid());
    ASSERT_TRUE(stopped.Stopped());
    EXPECT_FALSE(bus.Call(kGetNameOwner, {std::string("org.freedesktop.DBus")}));
    EXPECT_TRUE(bus.Missed());
}

} // namespace
} // namespace vellmark::linux_backend

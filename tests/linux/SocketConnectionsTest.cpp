// SPDX-License-Identifier: MIT
// Which sockets a process holds connected to a listener, on real sockets:
// listeners of the test's own, and children that connect to them.
#include "platform/linux/SocketConnections.h"

#include "platform/linux/ProcFiles.h"
#include "platform/linux/UniqueFd.h"
#include "platform/linux/X11ClientCheck.h"
#include "tests/linux/ChildProcesses.h"
#include "tests/linux/UnixSockets.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/close_range.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vellmark::testing {
namespace {

using linux_backend::ConnectionsTo;
using linux_backend::DisplayConnectionsOf;
using linux_backend::NameForms;
using linux_backend::OpenProcDir;
using linux_backend::PeerName;
using linux_backend::PeerPid;
using linux_backend::PeerSharesOurPidNamespace;
using linux_backend::UniqueFd;

// Waits for the byte on the descriptor that lets the child go, then ends
// the child.
void* AwaitRelease(void* hold) {
    char byte = 0;
    while (::read(*static_cast<int*>(hold), &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

// Opens and closes a file without end, as a busy program's threads do,
// under a number above the others, so that it is the last listed.
void* ChurnDescriptors(void*) {
    const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (;;)
        ::close(::fcntl(file, F_DUPFD_CLOEXEC, 1000));
}

// A TCP connection to the port on the loopback address; -1 on failure.
int ConnectTcp(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

// A child that connects to each of the names ("tcp:PORT" for the loopback
// port), says so, and holds the connections until the test lets it go (or
// kills it). With leaderExits, the holding is done by a second thread and
// the main thread exits; with churn, a thread of it opens and closes a file
// all the while; with ownNetwork, it first enters a network namespace of
// its own (needs root), where only paths lead to our listeners.
class ConnectedChild {
public:
    explicit ConnectedChild(const std::vector<std::string>& names, bool leaderExits = false,
                            bool churn = false, bool ownNetwork = false) {
        int ready[2];
        int hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make pipes");
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<int> held;
            if (ownNetwork && ::unshare(CLONE_NEWNET) != 0)
                ::_exit(1);
            for (const auto& name : names) {
                if (name.starts_with("tcp:")) {
                    const int fd = ConnectTcp(std::stoi(name.substr(4)));
                    if (fd < 0)
                        ::_exit(1);
                    held.push_back(fd);
                    continue;
                }
                socklen_t length = 0;
                const sockaddr_un address = AddressOf(name, length);
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0)
                    ::_exit(1);
                held.push_back(fd);
            }
            ::close(hold[1]);
            pthread_t holder{};
            if (leaderExits && ::pthread_create(&holder, nullptr, AwaitRelease, &hold[0]) != 0)
                ::_exit(1);
            pthread_t churner{};
            if (churn && ::pthread_create(&churner, nullptr, ChurnDescriptors, nullptr) != 0)
                ::_exit(1);
            char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(1);
            if (leaderExits)
                ::syscall(SYS_exit, 0); // this thread only
            AwaitRelease(&hold[0]);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char byte = 0;
        const bool connected = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!connected) {
            Reap();
            throw std::runtime_error("the child did not connect");
        }
        if (leaderExits)
            AwaitZombie(pid_);
    }
    ~ConnectedChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
        if (hold_ >= 0)
            ::close(hold_);
    }
    ConnectedChild(const ConnectedChild&) = delete;
    ConnectedChild& operator=(const ConnectedChild&) = delete;

    pid_t Pid() const { return pid_; }
    // Lets the child exit and reaps it.
    void Release() {
        ::close(hold_);
        hold_ = -1;
        Reap();
    }

private:
    void Reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
    }
    pid_t pid_ = 0;
    int hold_ = -1;
};

// Takes every connection waiting at the listener, as a server does.
void AcceptAll(int listener, std::vector<UniqueFd>& accepted) {
    for (;;) {
        UniqueFd connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection)
            return;
        accepted.push_back(std::move(connection));
    }
}

int ConnectionsOf(pid_t pid, const std::vector<std::string>& names) {
    const UniqueFd directory = OpenProcDir(pid);
    return directory ? ConnectionsTo(directory.Get(), names) : -2;
}

class SocketConnectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/vellmark-sockets-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        display_ = folder_ + "/X0";
        other_ = folder_ + "/other";
        pathListener_ = Listen(display_);
        abstractListener_ = Listen("@" + display_);
        otherListener_ = Listen(other_);
    }
    void TearDown() override {
        ::unlink(display_.c_str());
        ::unlink(other_.c_str());
        ::rmdir(folder_.c_str());
    }

    // The listeners take the children's connections as a server does.
    void AcceptAll() {
        for (const UniqueFd* listener : {&pathListener_, &abstractListener_, &otherListener_})
            testing::AcceptAll(listener->Get(), accepted_);
    }

    std::string folder_;
    std::string display_;
    std::string other_;
    UniqueFd pathListener_;
    UniqueFd abstractListener_;
    UniqueFd otherListener_;
    std::vector<UniqueFd> accepted_;
};

TEST_F(SocketConnectionsTest, CountsTheConnectionsToTheListenerUnderEitherFormOfItsName) {
    const std::string abstract = "@" + display_;
    struct Case {
        const char* name;
        std::vector<std::string> connectTo;
        int toBothForms;
        int toThePathOnly;
    };
    const std::vector<Case> cases{
        {"none", {}, 0, 0},
        {"path", {display_}, 1, 1},
        {"abstract", {abstract}, 1, 0},
        {"both and another listener", {display_, abstract, other_, display_}, 3, 2},
        {"another listener only", {other_}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedChild child(c.connectTo);
        AcceptAll();
        EXPECT_EQ(ConnectionsOf(child.Pid(), NameForms(display_)), c.toBothForms);
        EXPECT_EQ(ConnectionsOf(child.Pid(), {display_}), c.toThePathOnly);
    }
}

TEST_F(SocketConnectionsTest, AProcessWhoseMainThreadHasExitedStillHoldsItsConnections) {
    ConnectedChild child({display_, other_}, true);
    AcceptAll();
    ASSERT_EQ(ProcessState(child.Pid()), 'Z');
    EXPECT_EQ(ConnectionsOf(child.Pid(), NameForms(display_)), 1);
}

// A descriptor closed while the list is read is one fewer to look at, not
// a failure to tell.
TEST_F(SocketConnectionsTest, AProcessThatOpensAndClosesFilesAllTheTimeIsStillTold) {
    ConnectedChild child({display_}, false, true);
    AcceptAll();
    for (int look = 0; look < 2000; ++look)
        ASSERT_EQ(ConnectionsOf(child.Pid(), NameForms(display_)), 1) << "look " << look;
}

TEST_F(SocketConnectionsTest, TheListenersOwnEndsAreNoConnectionsToIt) {
    ConnectedChild child({display_});
    // Not yet accepted: no socket of ours at the far end.
    EXPECT_EQ(ConnectionsOf(child.Pid(), NameForms(display_)), 0);
    AcceptAll();
    ASSERT_EQ(accepted_.size(), 1u);
    // The accepted end carries the listener's name, its peer none.
    EXPECT_EQ(ConnectionsOf(::getpid(), NameForms(display_)), 0);
    EXPECT_EQ(ConnectionsOf(child.Pid(), NameForms(display_)), 1);
}

TEST_F(SocketConnectionsTest, AProcessThatHasGoneCannotBeTold) {
    ConnectedChild child({display_});
    AcceptAll();
    const UniqueFd directory = OpenProcDir(child.Pid());
    ASSERT_TRUE(directory);
    EXPECT_EQ(ConnectionsTo(directory.Get(), NameForms(display_)), 1);
    child.Release();
    EXPECT_EQ(ConnectionsTo(directory.Get(), NameForms(display_)), -1);
}

TEST_F(SocketConnectionsTest, APeerIsNamedAndSeenInOurNamespace) {
    for (const std::string& name : {display_, "@" + display_}) {
        SCOPED_TRACE(name);
        const UniqueFd connection = Connect(name);
        EXPECT_EQ(PeerName(connection.Get()), name);
        EXPECT_EQ(PeerPid(connection.Get()), ::getpid());
        EXPECT_TRUE(PeerSharesOurPidNamespace(connection.Get()));
    }
    // A listener and an unconnected socket have no peer.
    EXPECT_EQ(PeerName(pathListener_.Get()), std::nullopt);
    EXPECT_FALSE(PeerSharesOurPidNamespace(pathListener_.Get()));
}

// A listener on the loopback address at a free port of the X servers'
// range, from the top down (test servers take theirs from the bottom up);
// its port, or 0 when none is free.
UniqueFd ListenOnAnX11Port(int& port) {
    for (port = 6063; port >= 6000; --port) {
        UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd &&
            ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd.Get(), 16) == 0)
            return fd;
    }
    port = 0;
    return UniqueFd();
}

TEST_F(SocketConnectionsTest, DisplayConnectionsAreToldByTheirListenersAndPorts) {
    // An X server's abstract name of a display nobody uses, a compositor's
    // socket, a TCP port of the X servers' range.
    const std::string x11 = "@/tmp/.X11-unix/X" + std::to_string(40000 + ::getpid() % 20000);
    const std::string wayland = folder_ + "/wayland-7";
    const UniqueFd x11Listener = Listen(x11);
    const UniqueFd waylandListener = Listen(wayland);
    int port = 0;
    const UniqueFd tcpListener = ListenOnAnX11Port(port);
    ASSERT_TRUE(tcpListener);
    const std::string tcp = "tcp:" + std::to_string(port);
    struct Case {
        const char* name;
        std::vector<std::string> connectTo;
        std::size_t x11;
        std::size_t wayland;
        int overTcp;
    };
    const std::vector<Case> cases{
        {"none", {}, 0, 0, 0},
        {"another listener", {other_, display_}, 0, 0, 0},
        {"an X server", {x11, other_}, 1, 0, 0},
        {"a compositor", {wayland}, 0, 1, 0},
        {"an X server over TCP", {tcp}, 0, 0, 1},
        {"all three", {wayland, tcp, x11}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedChild child(c.connectTo);
        AcceptAll();
        for (const UniqueFd* listener : {&x11Listener, &waylandListener})
            testing::AcceptAll(listener->Get(), accepted_);
        const UniqueFd directory = OpenProcDir(child.Pid());
        ASSERT_TRUE(directory);
        const auto connections = DisplayConnectionsOf(directory.Get(), {});
        EXPECT_TRUE(connections.told);
        EXPECT_EQ(connections.x11.size(), c.x11);
        EXPECT_EQ(connections.wayland.size(), c.wayland);
        EXPECT_EQ(connections.x11OverTcp, c.overTcp);
    }
}

// A client in a network namespace of its own (a sandbox) reaches a
// compositor by its path; both ends of the connection are sockets of its
// namespace, which ours does not list: what it is connected to cannot be
// told.
TEST_F(SocketConnectionsTest, AClientInAnotherNetworkNamespaceCannotBeTold) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a network namespace";
    const std::string wayland = folder_ + "/wayland-3";
    const UniqueFd waylandListener = Listen(wayland);
    ConnectedChild child({wayland}, false, false, /*ownNetwork=*/true);
    testing::AcceptAll(waylandListener.Get(), accepted_);
    const UniqueFd directory = OpenProcDir(child.Pid());
    ASSERT_TRUE(directory);
    EXPECT_FALSE(DisplayConnectionsOf(directory.Get(), {}).told);
}

TEST(SocketNameForms, X11ListenersAreTheDisplaySocketsOfEitherForm) {
    EXPECT_TRUE(linux_backend::IsX11ListenerName("/tmp/.X11-unix/X0"));
    EXPECT_TRUE(linux_backend::IsX11ListenerName("@/tmp/.X11-unix/X1024"));
    for (const char* name : {"/tmp/.X11-unix/X", "/tmp/.X11-unix/X1x", "/tmp/.X11-unix/Y0",
                             "/run/.X11-unix/X0", "@/tmp/.X11-unix/X-1", ""})
        EXPECT_FALSE(linux_backend::IsX11ListenerName(name)) << name;
}

TEST(SocketNameForms, APathAndTheAbstractNameOfTheSameTextAreOneListener) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(NameForms("/tmp/.X11-unix/X0"), (Names{"/tmp/.X11-unix/X0", "@/tmp/.X11-unix/X0"}));
    EXPECT_EQ(NameForms("@/tmp/.X11-unix/X0"), (Names{"@/tmp/.X11-unix/X0", "/tmp/.X11-unix/X0"}));
    EXPECT_EQ(NameForms(""), Names{});
}

} // namespace
} // namespace vellmark::testing

namespace vellmark::x11 {
void PrintTo(const ListenerSocket& socket, std::ostream* out) {
    *out << socket.name << " " << socket.device << ":" << socket.inode;
}
} // namespace vellmark::x11

namespace vellmark::testing {
namespace {

// A child that holds copies of the given descriptors, and nothing else of
// this process's, until it is killed; listenAt names a listener that it
// makes itself. Ready once made.
class HolderChild {
public:
    explicit HolderChild(std::vector<int> keep, const std::string& listenAt = "") {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        pid_ = ::fork();
        if (pid_ != 0) {
            ::close(ready[1]);
            char byte = 0;
            const bool made = ::read(ready[0], &byte, 1) == 1;
            ::close(ready[0]);
            if (!made)
                throw std::runtime_error("the holder did not get ready");
            return;
        }
        if (!listenAt.empty()) {
            static UniqueFd listener = Listen(listenAt); // kept for the child's life
            keep.push_back(listener.Get());
        }
        keep.push_back(ready[1]);
        constexpr int kFirst = 100;
        for (std::size_t i = 0; i < keep.size(); ++i)
            ::dup2(keep[i], kFirst + static_cast<int>(i));
        const int readyFd = kFirst + static_cast<int>(keep.size()) - 1;
        ::syscall(SYS_close_range, 3U, kFirst - 1U, 0U);
        ::syscall(SYS_close_range, readyFd + 1U, ~0U, 0U);
        const char byte = 1;
        if (::write(readyFd, &byte, 1) != 1)
            ::_exit(1);
        ::close(readyFd);
        for (;;)
            ::pause();
    }
    ~HolderChild() { KillAndReap(pid_); }
    HolderChild(const HolderChild&) = delete;
    HolderChild& operator=(const HolderChild&) = delete;
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

// A display's listener as the kernel tells it: by the file of its path, and
// by the abstract name of the same text only where the same process listens
// there.
TEST(X11ClientCheck, TheListenerIsTheServersOwnSocketsNotTheirNames) {
    char folder[] = "/tmp/vellmark-listener-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/X0";
    const std::string abstract = "@" + path;
    linux_backend::X11ClientCheck check;
    struct Case {
        const char* name;
        bool byAbstractName;
        bool squatted;
    };
    for (const Case& c : {Case{"by path", false, false}, Case{"by abstract name", true, false},
                          Case{"by path, the abstract name squatted", false, true}}) {
        SCOPED_TRACE(c.name);
        UniqueFd pathListener = Listen(path);
        UniqueFd abstractListener;
        std::unique_ptr<HolderChild> squat;
        if (c.squatted) {
            // Made and listening in a child of its own: the listener's
            // process is the child.
            squat = std::make_unique<HolderChild>(std::vector<int>{}, abstract);
        } else {
            abstractListener = Listen(abstract);
        }
        UniqueFd ours = Connect(c.byAbstractName ? abstract : path);
        UniqueFd accepted(::accept4(c.byAbstractName ? abstractListener.Get() : pathListener.Get(),
                                    nullptr, nullptr, SOCK_CLOEXEC));
        ASSERT_TRUE(accepted);
        struct stat file {};
        ASSERT_EQ(::stat(path.c_str(), &file), 0);
        const x11::ListenerSocket byPath{path, file.st_dev, file.st_ino};
        const x11::ListenerSocket byAbstractName{abstract, 0, 0};
        std::vector<x11::ListenerSocket> expected{byPath, byAbstractName};
        if (c.byAbstractName)
            expected = {byAbstractName, byPath};
        if (c.squatted)
            expected = {byPath};
        // A server answers the probe of the other form by closing it.
        std::thread answer;
        if (!c.squatted) {
            const int other = c.byAbstractName ? pathListener.Get() : abstractListener.Get();
            answer = std::thread([other] {
                pollfd item{other, POLLIN, 0};
                if (::poll(&item, 1, 30000) == 1)
                    UniqueFd(::accept4(other, nullptr, nullptr, SOCK_CLOEXEC));
            });
        }
        EXPECT_EQ(check.ListenerOf(ours.Get()), expected);
        if (answer.joinable())
            answer.join();
        ::unlink(path.c_str());
    }
    ::rmdir(folder);
}

// Whose the display's connections are, when the server names PIDs: a table
// of who holds what. A first listener at the display's path was unlinked
// and a second bound there; the connections to the first have the name but
// not the file.
TEST(X11ClientCheck, ConnectionsAreCreditedOnlyWhenEveryOneHasItsNamedHolder) {
    char folder[] = "/tmp/vellmark-holders-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/X0";
    std::vector<UniqueFd> serverEnds;
    const auto accept = [&](const UniqueFd& listener) {
        serverEnds.emplace_back(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    };
    const UniqueFd replaced = Listen(path);
    UniqueFd toReplaced = Connect(path);
    accept(replaced);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    const UniqueFd listener = Listen(path);
    const UniqueFd ours = Connect(path);
    accept(listener);
    UniqueFd toListener = Connect(path);
    accept(listener);

    const HolderChild onReplaced({toReplaced.Get()});
    const HolderChild client({toListener.Get()});
    const HolderChild copyOfOurs({ours.Get()});
    toReplaced = {};
    toListener = {};
    linux_backend::X11ClientCheck check;
    const auto listenerSockets = check.ListenerOf(ours.Get());
    ASSERT_FALSE(listenerSockets.empty());

    const pid_t self = ::getpid();
    using Named = std::unordered_map<std::int32_t, int>;
    using Holders = std::unordered_set<std::int32_t>;
    struct Case {
        const char* name;
        Named named;
        Holders holders;
    };
    const std::vector<Case> cases{
        {"each holds what it is named for", {{self, 1}, {client.Pid(), 1}}, {self, client.Pid()}},
        {"a connection to the replaced listener is none",
         {{self, 1}, {client.Pid(), 1}, {onReplaced.Pid(), 1}},
         {self, client.Pid()}},
        {"a connection held by a process not named", {{self, 1}}, {}},
        {"named for more than it holds", {{self, 1}, {client.Pid(), 2}}, {}},
        {"a connection held by two named processes",
         {{self, 1}, {client.Pid(), 1}, {copyOfOurs.Pid(), 1}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check.Holders(listenerSockets, c.named), c.holders);
    }
    ::unlink(path.c_str());
    ::rmdir(folder);
}

} // namespace
} // namespace vellmark::testing

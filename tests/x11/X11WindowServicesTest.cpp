// SPDX-License-Identifier: MIT
// The X11 window services against real clients, each test on an Xvfb of
// its own.
#include "platform/x11/X11WindowServices.h"

#include "platform/System.h"
#include "platform/linux/X11ClientCheck.h"
#include "tests/x11/ScopedDisplay.h"
#include "tests/x11/TestWindows.h"
#include "tests/x11/WindowClientProcess.h"
#include "tests/x11/XvfbServer.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellmark::testing {
namespace {

using linux_backend::X11ClientCheck;
using x11::X11WindowServices;

// Checks what X11WindowServices reports about windows that real client processes, or the test
// itself through TestWindows, hold on a real X server. The services look from a connection of
// their own, so a test first brings the server into a state and then asks. Small helpers turn the
// callback and output-parameter calls into plain values, and ExpectNeutral gathers the answers due
// when a window or its server is missing. The later tests take something away: the X-Resource
// extension, the client check, the display, or the server in the middle of its use.
WindowHandle Handle(unsigned long window) {
    return WindowHandle{window};
}

// The callback returns true to ask for the next window, so this collects the whole list in the
// order the services give it.
std::vector<std::uintptr_t> ListedWindows(X11WindowServices& services) {
    std::vector<std::uintptr_t> windows;
    services.EnumWindows([&](WindowHandle window) {
        windows.push_back(window.value);
        return true;
    });
    return windows;
}

bool IsListed(X11WindowServices& services, unsigned long window) {
    const auto windows = ListedWindows(services);
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

std::int32_t OwningPid(X11WindowServices& services, unsigned long window) {
    // Starting at -1 tells a call that leaves pid untouched from one that answers 0 for no known
    // process.
    std::int32_t pid = -1;
    services.GetWindowThreadProcessId(Handle(window), &pid);
    return pid;
}

// Every answer about a window that is not there, or on no display. Inside
// an enumeration, a window it listed is still there for it, owned by no one.
void ExpectNeutral(X11WindowServices& services, std::uintptr_t window, bool listed = false) {
    SCOPED_TRACE("window " + std::to_string(window));
    std::int32_t pid = -1;
    // The return value and pid say different things: 1 means that the window exists though no
    // process is known for it, 0 that there is no such window. In both cases pid has to be
    // overwritten with 0.
    EXPECT_EQ(services.GetWindowThreadProcessId(WindowHandle{window}, &pid), listed ? 1u : 0u);
    EXPECT_EQ(pid, 0);
    EXPECT_EQ(services.GetWindowLong(WindowHandle{window}, kGwlHwndParent), 0);
    EXPECT_FALSE(services.PostMessage(WindowHandle{window}, kWmClose, 0, 0));
    EXPECT_FALSE(services.IsWindowVisible(WindowHandle{window}));
    EXPECT_EQ(services.GetClassName(WindowHandle{window}), "");
}

// Members are built in this order and destroyed in reverse: services_ needs the running server's
// name and a pointer to clients_, and it goes before either of them.
class X11WindowServicesTest : public ::testing::Test {
protected:
    XvfbServer server_;
    X11ClientCheck clients_;
    X11WindowServices services_{server_.DisplayName(), &clients_};
};

TEST_F(X11WindowServicesTest, ListsWindowsWithOwningProcessClassOwnerAndVisibility) {
    // The client claims PID 1; the server knows better.
    WindowClientProcess client(server_.DisplayName(), {"--owned", "--pid=1"});
    EXPECT_TRUE(IsListed(services_, client.MainWindow()));
    EXPECT_TRUE(IsListed(services_, client.OwnedWindow()));

    for (const unsigned long window : {client.MainWindow(), client.OwnedWindow()}) {
        std::int32_t pid = 0;
        EXPECT_EQ(services_.GetWindowThreadProcessId(Handle(window), &pid),
                  static_cast<std::uint32_t>(client.Pid()));
        EXPECT_EQ(pid, client.Pid());
        // The output pointer may be null; the return value alone then tells that the window has an
        // owning process.
        EXPECT_NE(services_.GetWindowThreadProcessId(Handle(window), nullptr), 0u);
        EXPECT_TRUE(services_.IsWindowVisible(Handle(window)));
    }
    EXPECT_EQ(services_.GetClassName(Handle(client.MainWindow())), "VellmarkClient");
    EXPECT_EQ(services_.GetClassName(Handle(client.OwnedWindow())), "VellmarkOwned");
    EXPECT_EQ(services_.GetWindowLong(Handle(client.MainWindow()), kGwlHwndParent), 0);
    EXPECT_EQ(services_.GetWindowLong(Handle(client.OwnedWindow()), kGwlHwndParent),
              static_cast<std::intptr_t>(client.MainWindow()));
    // The owned window does have an owner, so the 0 comes from the index, which is not
    // kGwlHwndParent.
    EXPECT_EQ(services_.GetWindowLong(Handle(client.OwnedWindow()), -16), 0);
}

TEST_F(X11WindowServicesTest, EnumerationStopsWhenTheCallbackSaysSo) {
    WindowClientProcess first(server_.DisplayName(), {});
    WindowClientProcess second(server_.DisplayName(), {});
    // Two clients put at least two windows on the server, so a count of 1 shows that the
    // enumeration stopped and not that the list was short.
    int calls = 0;
    services_.EnumWindows([&](WindowHandle) {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 1);
}

TEST_F(X11WindowServicesTest, UnmappedWindowIsListedNotVisibleAndClosable) {
    WindowClientProcess client(server_.DisplayName(), {"--unmapped"});
    EXPECT_TRUE(IsListed(services_, client.MainWindow()));
    EXPECT_FALSE(services_.IsWindowVisible(Handle(client.MainWindow())));
    // A window need not be mapped to be asked to close. The exit status then proves that the
    // request reached the client, which the return value alone would not.
    EXPECT_TRUE(services_.PostMessage(Handle(client.MainWindow()), kWmClose, 0, 0));
    EXPECT_EQ(client.AwaitExit(), kMainWindowClosed);
}

// One request and its outcome. If sent is true and exitStatus is empty, the client has to report
// the request and run on; if sent is false, it just has to run on.
struct CloseCase {
    const char* name;
    std::vector<std::string> options;
    bool toOwnedWindow;
    std::uint32_t message;
    bool sent;
    std::optional<int> exitStatus; // nothing: the client runs on
};

// GoogleTest finds this function by argument-dependent lookup and shows the name in its messages
// instead of the bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseRequestTest : public X11WindowServicesTest,
                         public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseRequestTest, ReachesOnlyWindowsThatTakeIt) {
    const CloseCase& c = GetParam();
    WindowClientProcess client(server_.DisplayName(), c.options);
    // OwnedWindow() reads the second ID of the ready line, so a case with toOwnedWindow set needs
    // "--owned" among its options; without a second ID, at(1) throws.
    const unsigned long window = c.toOwnedWindow ? client.OwnedWindow() : client.MainWindow();
    EXPECT_EQ(services_.PostMessage(Handle(window), c.message, 0, 0), c.sent);
    // A client that closes has ended, so the checks for a running one below do not apply.
    if (c.exitStatus) {
        EXPECT_EQ(client.AwaitExit(), c.exitStatus);
        return;
    }
    // The client's line shows that it has handled the request. Waiting for it first makes
    // IsRunning() tell something about the time after the request, not before.
    if (c.sent) {
        EXPECT_EQ(client.NextLine(), "ignored " + std::to_string(window));
    }
    EXPECT_TRUE(client.IsRunning());
}

// MainWithoutProtocol and OwnedWithProtocol start the client with the same options and differ only
// in the window asked: the main one refuses and the client runs on, the owned one accepts and the
// client exits with 41. The lambda makes the case names part of the test names, so they must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Clients, CloseRequestTest,
    ::testing::Values(CloseCase{"Closing", {}, false, kWmClose, true, kMainWindowClosed},
                      CloseCase{
                          "Ignoring", {"--on-delete=ignore"}, false, kWmClose, true, std::nullopt},
                      CloseCase{"OtherMessage", {}, false, 0x0012, false, std::nullopt},
                      CloseCase{"MainWithoutProtocol",
                                {"--owned", "--main-closable=no"},
                                false,
                                kWmClose,
                                false,
                                std::nullopt},
                      CloseCase{"OwnedWithProtocol",
                                {"--owned", "--main-closable=no"},
                                true,
                                kWmClose,
                                true,
                                kOwnedWindowClosed}),
    [](const auto& info) { return std::string(info.param.name); });

// The defaults are the answers for a client whose other properties are left alone, so a case names
// only what its own property changes. The case with WM_TRANSIENT_FOR set to 4242, for example,
// expects that owner, while closable stays true.
struct HostileCase {
    std::string property; // NAME:TYPE:FORMAT:DATA, as WindowClient takes it
    std::string className = "VellmarkClient";
    std::intptr_t owner = 0;
    bool closable = true;
};

// Builds "1,2,...,100,WM_DELETE_WINDOW", which puts the wanted atom in place 101. The case using
// it expects closable to be false: an entry that far down the list is not to be found.
std::string ManyAtomsThenDelete() {
    std::string atoms;
    for (int i = 1; i <= 100; ++i)
        atoms += std::to_string(i) + ",";
    return atoms + "WM_DELETE_WINDOW";
}

TEST_F(X11WindowServicesTest, HostilePropertiesCountAsAbsent) {
    const std::vector<HostileCase> cases{
        // Sound values first, so that a broken client cannot pass the rest.
        {"WM_CLASS:STRING:8:inst\\0Sound\\0", "Sound"},
        {"WM_TRANSIENT_FOR:WINDOW:32:4242", "VellmarkClient", 4242},
        // A missing final NUL is tolerated.
        {"WM_CLASS:STRING:8:inst\\0Cut", "Cut"},
        {"WM_CLASS:STRING:8:no-nul-at-all", ""},
        {"WM_CLASS:STRING:8:", ""},
        {"WM_CLASS:INTEGER:8:inst\\0Cls\\0", ""},
        {"WM_CLASS:STRING:32:1,2", ""},
        {"WM_CLASS:STRING:8:" + std::string(70000, 'x') + "\\0Huge\\0", ""},
        {"WM_TRANSIENT_FOR:WINDOW:32:4242,4243"},
        {"WM_TRANSIENT_FOR:WINDOW:32:"},
        {"WM_TRANSIENT_FOR:CARDINAL:32:4242"},
        {"WM_TRANSIENT_FOR:WINDOW:16:4242"},
        {"WM_TRANSIENT_FOR:WINDOW:8:abcd"},
        {"WM_PROTOCOLS:ATOM:8:WM_DELETE_WINDOW", "VellmarkClient", 0, false},
        {"WM_PROTOCOLS:ATOM:16:WM_DELETE_WINDOW", "VellmarkClient", 0, false},
        {"WM_PROTOCOLS:CARDINAL:32:WM_DELETE_WINDOW", "VellmarkClient", 0, false},
        {"WM_PROTOCOLS:ATOM:32:", "VellmarkClient", 0, false},
        {"WM_PROTOCOLS:ATOM:32:" + ManyAtomsThenDelete(), "VellmarkClient", 0, false},
        {"_NET_WM_PID:STRING:8:1"},
    };
    for (const HostileCase& c : cases) {
        // One property holds more than 70000 characters; the cut keeps the trace readable.
        SCOPED_TRACE(c.property.substr(0, 60));
        // Each case gets a new client, so no property carries over to the next. Ignoring the close
        // request keeps the client alive in the closable cases too, as the last check of the loop
        // demands.
        WindowClientProcess client(server_.DisplayName(),
                                   {"--on-delete=ignore", "--set=" + c.property});
        const WindowHandle window = Handle(client.MainWindow());
        EXPECT_TRUE(IsListed(services_, client.MainWindow()));
        // This holds for the _NET_WM_PID case as well: a property set by the client has no say in
        // who owns the window.
        EXPECT_EQ(OwningPid(services_, client.MainWindow()), client.Pid());
        EXPECT_EQ(services_.GetClassName(window), c.className);
        EXPECT_EQ(services_.GetWindowLong(window, kGwlHwndParent), c.owner);
        EXPECT_EQ(services_.PostMessage(window, kWmClose, 0, 0), c.closable);
        EXPECT_TRUE(client.IsRunning());
    }
}

TEST_F(X11WindowServicesTest, DestroyedWindowGivesNeutralResults) {
    TestWindows windows(server_.DisplayName());
    const unsigned long window = windows.MakeWindow();
    // These are assertions because neutral answers after the destruction prove nothing unless the
    // services saw the window before it.
    ASSERT_EQ(services_.GetClassName(Handle(window)), "Gone");
    ASSERT_TRUE(services_.IsWindowVisible(Handle(window)));

    windows.Destroy(window);
    ExpectNeutral(services_, window);
    EXPECT_FALSE(IsListed(services_, window));
    // Values that no X window can have.
    for (const std::uintptr_t impossible : {0UL, 0x20000000UL, 0xFFFFFFFFUL})
        ExpectNeutral(services_, impossible);
}

TEST_F(X11WindowServicesTest, FramedClientIsListedByItsOwnWindow) {
    WindowClientProcess client(server_.DisplayName(), {});
    // The test plays a reparenting window manager.
    TestWindows windows(server_.DisplayName());
    const unsigned long frame = windows.Frame(client.MainWindow());
    // Without WM_STATE the frame stands for itself.
    EXPECT_TRUE(IsListed(services_, frame));
    // The client is now two levels below the frame and no longer a child of the root window.
    EXPECT_FALSE(IsListed(services_, client.MainWindow()));

    // Only the property changes here, not the window tree, so the swap from frame to client in the
    // list is due to WM_STATE alone.
    windows.SetWmState(client.MainWindow());
    EXPECT_TRUE(IsListed(services_, client.MainWindow()));
    EXPECT_FALSE(IsListed(services_, frame));
    EXPECT_EQ(OwningPid(services_, client.MainWindow()), client.Pid());
}

// The search for the client window under a top-level looks at no more
// than 64 windows below it.
TEST_F(X11WindowServicesTest, TheClientWindowSearchIsBounded) {
    struct Case {
        int children;
        int marked; // the child with WM_STATE, counted bottom of the stack first
        bool found;
    };
    TestWindows windows(server_.DisplayName());
    // Case{70, 63, true} marks the 64th child, the last within the limit, and Case{70, 64, false}
    // the 65th. Every child also has a child of its own, so the cases fix the order of the search
    // too: all children come before any grandchild. Going down into each child first would reach
    // child 63 only as the 127th window.
    for (const Case& c : {Case{3, 2, true}, Case{70, 10, true}, Case{70, 63, true},
                          Case{70, 64, false}, Case{70, 69, false}}) {
        SCOPED_TRACE(std::to_string(c.marked) + " of " + std::to_string(c.children));
        const auto family = windows.MakeFamily(c.children);
        windows.SetWmState(family.at(1 + c.marked));
        // The top-level is family.at(0), which shifts child n to family.at(1 + n). When the search
        // gives up, the top-level is listed for itself, like a frame without WM_STATE.
        EXPECT_TRUE(IsListed(services_, c.found ? family.at(1 + c.marked) : family.front()));
    }
}

// Servers without the X-Resource extension tell no client's PID, and what
// a client claims for itself counts for nothing.
TEST(X11WithoutClientPidsTest, NoWindowIsAnyProcesss) {
    XvfbServer server{{"-extension", "X-Resource"}};
    X11ClientCheck clients;
    X11WindowServices services{server.DisplayName(), &clients};
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--pid=4242"}}) {
        WindowClientProcess client(server.DisplayName(), options);
        std::int32_t pid = -1;
        // The window exists, hence 1, but its process is unknown, hence 0 in pid. In the second
        // round a pid of 4242 would mean that the client's claim had been believed.
        EXPECT_EQ(services.GetWindowThreadProcessId(Handle(client.MainWindow()), &pid), 1u);
        EXPECT_EQ(pid, 0);
    }
}

// Without the system's word on whose a connection is, no window is any
// process's, whatever the server says.
TEST(X11WithoutClientCheckTest, NoWindowIsAnyProcesss) {
    XvfbServer server;
    X11WindowServices services{server.DisplayName(), nullptr};
    WindowClientProcess client(server.DisplayName(), {});
    // The null client check costs only the owning process; the window itself is still listed.
    EXPECT_TRUE(IsListed(services, client.MainWindow()));
    EXPECT_EQ(OwningPid(services, client.MainWindow()), 0);
}

TEST(X11WithoutDisplayTest, NoDisplayMeansNoWindows) {
    // An empty name, and a display that no server serves.
    for (const char* name : {"", ":65000"}) {
        SCOPED_TRACE(name);
        X11ClientCheck clients;
        X11WindowServices services{std::string(name), &clients};
        EXPECT_TRUE(ListedWindows(services).empty());
        // The ID fits into the 29 bits of an X resource ID, so the neutral answers are due to the
        // missing display and not to an impossible value.
        ExpectNeutral(services, 0x200001);
    }
}

TEST(X11ReconnectTest, FollowsTheDisplayVariableAndOutlivesALostServer) {
    ScopedDisplayVariable variable;
    X11ClientCheck clients;
    // Built without a display name, the services go by DISPLAY. It is unset at this point, so the
    // first list is empty, and setting it later is enough for the same object to connect.
    X11WindowServices services{&clients};
    EXPECT_TRUE(ListedWindows(services).empty());

    XvfbServer first;
    WindowClientProcess firstClient(first.DisplayName(), {});
    variable.Set(first.DisplayName());
    EXPECT_TRUE(IsListed(services, firstClient.MainWindow()));

    first.Stop();
    // DISPLAY still names the stopped server, so this call meets the lost connection and has to
    // turn it into an empty list.
    EXPECT_TRUE(ListedWindows(services).empty());
    // Any other server on the machine may take the stopped one's number now.
    variable.Clear();
    ExpectNeutral(services, firstClient.MainWindow());

    XvfbServer second;
    WindowClientProcess secondClient(second.DisplayName(), {});
    variable.Set(second.DisplayName());
    // The same services object has to connect anew after the loss, and its answers now come from
    // the second server.
    EXPECT_TRUE(IsListed(services, secondClient.MainWindow()));
    EXPECT_EQ(OwningPid(services, secondClient.MainWindow()), secondClient.Pid());
}

TEST(X11ReconnectTest, LeavesAWorkingServerTheDisplayVariableNoLongerNames) {
    XvfbServer first;
    XvfbServer second;
    WindowClientProcess firstClient(first.DisplayName(), {});
    WindowClientProcess secondClient(second.DisplayName(), {});
    ScopedDisplayVariable variable;
    X11ClientCheck clients;
    X11WindowServices services{&clients};
    // The first client on each server may well get the same window ID; the
    // owning process tells the servers apart.
    struct Case {
        const XvfbServer& server;
        const WindowClientProcess& client;
    };
    // Both servers run throughout, so no lost connection forces a change; the variable alone does.
    // Going back to the first server shows that the services can also return to one they have
    // left.
    for (const Case& step :
         {Case{first, firstClient}, Case{second, secondClient}, Case{first, firstClient}}) {
        SCOPED_TRACE(step.server.DisplayName());
        variable.Set(step.server.DisplayName());
        EXPECT_TRUE(IsListed(services, step.client.MainWindow()));
        EXPECT_EQ(OwningPid(services, step.client.MainWindow()), step.client.Pid());
    }
}

TEST(X11ReconnectTest, ServerLostInsideAnEnumerationEndsItWithNeutralAnswers) {
    XvfbServer server;
    WindowClientProcess client(server.DisplayName(), {"--owned"});
    X11ClientCheck clients;
    X11WindowServices services{server.DisplayName(), &clients};
    int seen = 0;
    services.EnumWindows([&](WindowHandle window) {
        // The server stops while the enumeration still has the second window to give. Passing true
        // for listed expects 1 for the current window, which the enumeration has already named,
        // but 0 for its process.
        if (++seen == 1) {
            server.Stop();
            ExpectNeutral(services, window.value, true);
        }
        // The callback asks for more, so an end after one window comes from the lost server and
        // not from the callback.
        return true;
    });
    // The owned window was still to come. No call after this: the stopped
    // server's number may belong to another server by now.
    EXPECT_EQ(seen, 1);
}

} // namespace
} // namespace vellmark::testing

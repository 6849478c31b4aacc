// SPDX-License-Identifier: MIT
#include "platform/x11/X11WindowServices.h"

#include "platform/System.h"
#include "platform/x11/DisplayConnection.h"
#include "platform/x11/PropertyValues.h"
#include "platform/x11/WindowOwners.h"
#include "platform/x11/WindowProperties.h"
#include "platform/x11/WindowTree.h"
#include "platform/x11/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

namespace vellmark::x11 {

namespace {

// Enough for any real client's protocols; more counts as garbage.
constexpr long kMaxProtocols = 64;
constexpr long kMaxClassBytes = 4096;

// X resource IDs have their top three bits clear.
std::optional<Window> AsXWindow(WindowHandle window) {
    if (window.value == 0 || window.value > 0x1FFFFFFFU)
        return std::nullopt;
    return static_cast<Window>(window.value);
}

std::optional<XWindowAttributes> AttributesOf(Display* display, Window window) {
    XErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return std::nullopt;
    return attributes;
}

bool SendDeleteRequest(Display* display, Window window, const WindowAtoms& atoms) {
    XErrorTrap trap(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atoms.wmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atoms.wmDeleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return sent && !trap.Failed();
}

// The clients' PIDs asked for, when the server tells them. xcb is the
// connection's, which stays valid (if failed) until the next reconnection.
std::optional<ClientTable::Pending> AskClients(const DisplayConnection& connection,
                                               xcb_connection_t* xcb) {
    if (!connection.HasClientPids())
        return std::nullopt;
    return ClientTable::Ask(xcb);
}

WindowOwners OwnersFrom(const DisplayConnection& connection, xcb_connection_t* xcb,
                        std::optional<ClientTable::Pending> asked, ClientProcesses* clients) {
    const xcb_setup_t* setup = xcb_get_setup(xcb);
    if (!asked || !setup)
        return {};
    return WindowOwners(ClientTable::Collect(xcb, *asked), setup->resource_id_base,
                        connection.Listener(), clients);
}

} // namespace

// The windows an enumeration listed and their owners, as it found them.
struct X11WindowServices::Look {
    std::unordered_set<std::uint32_t> listed;
    WindowOwners owners;
};

// One call from the seam: the outermost call may (re)connect, calls from
// inside an enumeration's callback use the connection as it is.
class X11WindowServices::Call {
public:
    explicit Call(X11WindowServices& services)
        : services_(services),
          display_(services.callDepth_++ == 0 ? services.connection_->Acquire()
                                              : services.connection_->Current()) {}
    ~Call() { --services_.callDepth_; }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    Display* display() const { return display_; }
    const WindowAtoms& atoms() const { return services_.connection_->Atoms(); }

private:
    X11WindowServices& services_;
    Display* display_;
};

X11WindowServices::X11WindowServices(ClientProcesses* clients)
    : connection_(std::make_unique<DisplayConnection>(std::nullopt, clients)), clients_(clients) {}

X11WindowServices::X11WindowServices(std::string displayName, ClientProcesses* clients)
    : connection_(std::make_unique<DisplayConnection>(std::move(displayName), clients)),
      clients_(clients) {}

X11WindowServices::~X11WindowServices() = default;

bool X11WindowServices::Reachable() const {
    return connection_->Current() != nullptr;
}

bool X11WindowServices::Gives(WindowHandle window) const {
    return AsXWindow(window).has_value();
}

void X11WindowServices::EnumWindows(const std::function<bool(WindowHandle)>& callback) {
    Call call(*this);
    if (!call.display())
        return;
    // The root windows' children and every client's PID in one round trip,
    // then the client windows under the top-levels, all at once.
    xcb_connection_t* xcb = XGetXCBConnection(call.display());
    const auto roots = AskTopLevelWindows(xcb);
    auto clients = AskClients(*connection_, xcb);
    const auto topLevels = CollectTopLevelWindows(xcb, roots);
    Look look{{}, OwnersFrom(*connection_, xcb, clients, clients_)};
    const auto windows = ClientWindowsOf(xcb, topLevels, call.atoms().wmState);
    look.listed.insert(windows.begin(), windows.end());

    Look* const outer = std::exchange(look_, &look);
    for (const xcb_window_t window : windows) {
        // A callback may have used the connection and found it lost.
        if (!connection_->Current() || !callback(WindowHandle{window}))
            break;
    }
    look_ = outer;
}

std::uint32_t X11WindowServices::GetWindowThreadProcessId(WindowHandle window,
                                                          std::int32_t* processID) {
    if (processID)
        *processID = 0;
    Call call(*this);
    const auto xWindow = AsXWindow(window);
    if (!call.display() || !xWindow)
        return 0;
    std::int32_t pid = 0;
    if (look_ && look_->listed.contains(static_cast<std::uint32_t>(*xWindow))) {
        pid = look_->owners.OwnerOf(static_cast<std::uint32_t>(*xWindow));
    } else {
        if (!AttributesOf(call.display(), *xWindow))
            return 0;
        xcb_connection_t* xcb = XGetXCBConnection(call.display());
        auto clients = AskClients(*connection_, xcb);
        pid = OwnersFrom(*connection_, xcb, clients, clients_)
                  .OwnerOf(static_cast<std::uint32_t>(*xWindow));
    }
    if (processID)
        *processID = pid;
    return pid != 0 ? static_cast<std::uint32_t>(pid) : 1;
}

std::intptr_t X11WindowServices::GetWindowLong(WindowHandle window, int index) {
    Call call(*this);
    const auto xWindow = AsXWindow(window);
    if (index != kGwlHwndParent || !call.display() || !xWindow)
        return 0;
    const auto owner = ReadSingleValue32(call.display(), *xWindow, XA_WM_TRANSIENT_FOR, XA_WINDOW);
    return owner ? static_cast<std::intptr_t>(*owner) : 0;
}

bool X11WindowServices::PostMessage(WindowHandle window, std::uint32_t message,
                                    std::uintptr_t /*wParam*/, std::intptr_t /*lParam*/) {
    Call call(*this);
    const auto xWindow = AsXWindow(window);
    if (message != kWmClose || !call.display() || !xWindow)
        return false;
    const WindowAtoms& atoms = call.atoms();
    const auto protocols =
        ReadValues32(call.display(), *xWindow, atoms.wmProtocols, XA_ATOM, kMaxProtocols);
    if (!protocols ||
        std::find(protocols->begin(), protocols->end(), atoms.wmDeleteWindow) == protocols->end())
        return false;
    return SendDeleteRequest(call.display(), *xWindow, atoms);
}

bool X11WindowServices::IsWindowVisible(WindowHandle window) {
    Call call(*this);
    const auto xWindow = AsXWindow(window);
    if (!call.display() || !xWindow)
        return false;
    const auto attributes = AttributesOf(call.display(), *xWindow);
    return attributes && attributes->map_state == IsViewable;
}

std::string X11WindowServices::GetClassName(WindowHandle window) {
    Call call(*this);
    const auto xWindow = AsXWindow(window);
    if (!call.display() || !xWindow)
        return {};
    // Instance name, NUL, class name, NUL; the last NUL may be missing.
    const auto text = ReadText8(call.display(), *xWindow, XA_WM_CLASS, {XA_STRING}, kMaxClassBytes);
    return text ? ClassNameOf(*text) : std::string();
}

} // namespace vellmark::x11

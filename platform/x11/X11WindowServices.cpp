// SPDX-License-Identifier: MIT
#include "platform/x11/X11WindowServices.h"

#include "platform/System.h"
#include "platform/x11/DisplayConnection.h"
#include "platform/x11/PropertyValues.h"
#include "platform/x11/WindowOwners.h"
#include "platform/x11/WindowProperties.h"
#include "platform/x11/WindowTree.h"

#include <X11/Xatom.h>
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
std::optional<xcb_window_t> AsXWindow(WindowHandle window) {
    if (window.value == 0 || window.value > 0x1FFFFFFFU)
        return std::nullopt;
    return static_cast<xcb_window_t>(window.value);
}

XcbReply<xcb_get_window_attributes_reply_t> AttributesOf(ServerReplies& replies,
                                                         xcb_window_t window) {
    return replies.Collect(xcb_get_window_attributes(replies.Connection(), window),
                           xcb_get_window_attributes_reply);
}

bool SendDeleteRequest(ServerReplies& replies, xcb_window_t window, const WindowAtoms& atoms) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atoms.wmProtocols;
    event.data.data32[0] = atoms.wmDeleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The event is sent as 32 bytes whatever the structure's size.
    const auto sent =
        xcb_send_event_checked(replies.Connection(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&event));
    return replies.Succeeded(sent);
}

// The clients' PIDs asked for, when the server tells them.
std::optional<ClientTable::Pending> AskClients(const DisplayConnection& connection,
                                               ServerReplies& replies) {
    if (!connection.HasClientPids())
        return std::nullopt;
    return ClientTable::Ask(replies.Connection());
}

WindowOwners OwnersFrom(const DisplayConnection& connection, ServerReplies& replies,
                        std::optional<ClientTable::Pending> asked, ClientProcesses* clients) {
    const xcb_setup_t* setup = xcb_get_setup(replies.Connection());
    if (!asked || !setup)
        return {};
    return WindowOwners(ClientTable::Collect(replies, *asked), setup->resource_id_base,
                        connection.Listener(), clients);
}

} // namespace

// The windows an enumeration listed and their owners, as it found them.
struct X11WindowServices::Look {
    // Holds the client windows handed to the callback, not the frames around them. A callback that
    // asks about a frame takes the path through the server.
    std::unordered_set<std::uint32_t> listed;
    WindowOwners owners;
};

// One call from the seam: the outermost call may (re)connect and sets the
// deadline by which the server must have answered all of it; calls from
// inside an enumeration's callback use the connection as it is, within
// that deadline. Once the server has missed it, they get no connection.
class X11WindowServices::Call {
public:
    explicit Call(X11WindowServices& services)
        : services_(services),
          replies_(services.callDepth_++ == 0 ? services.connection_->Acquire(DeadlineFromNow())
                                              : services.connection_->Current()) {}
    ~Call() { --services_.callDepth_; }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    ServerReplies* replies() const { return replies_; }
    const WindowAtoms& atoms() const { return services_.connection_->Atoms(); }

private:
    X11WindowServices& services_;
    ServerReplies* replies_;
};

X11WindowServices::X11WindowServices(ClientProcesses* clients)
    : connection_(std::make_unique<DisplayConnection>(std::nullopt, clients)), clients_(clients) {}

X11WindowServices::X11WindowServices(std::string displayName, ClientProcesses* clients)
    : connection_(std::make_unique<DisplayConnection>(std::move(displayName), clients)),
      clients_(clients) {}

// Defaulted here because deleting the connection needs the complete DisplayConnection, which the
// header only declares.
X11WindowServices::~X11WindowServices() = default;

bool X11WindowServices::Reachable() const {
    return connection_->Current() != nullptr;
}

bool X11WindowServices::Gives(WindowHandle window) const {
    return AsXWindow(window).has_value();
}

void X11WindowServices::EnumWindows(const std::function<bool(WindowHandle)>& callback) {
    Call call(*this);
    if (!call.replies())
        return;
    // The root windows' children and every client's PID in one round trip,
    // then the client windows under the top-levels, all at once.
    ServerReplies& replies = *call.replies();
    const auto roots = AskTopLevelWindows(replies);
    auto clients = AskClients(*connection_, replies);
    const auto topLevels = CollectTopLevelWindows(replies, roots);
    Look look{{}, OwnersFrom(*connection_, replies, clients, clients_)};
    const auto windows = ClientWindowsOf(replies, topLevels, call.atoms().wmState);
    look.listed.insert(windows.begin(), windows.end());

    Look* const outer = std::exchange(look_, &look);
    for (const xcb_window_t window : windows) {
        // A callback may have used the connection and found it lost, or
        // the server not answering in time: then no more windows.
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
    if (!call.replies() || !xWindow)
        return 0;
    std::int32_t pid = 0;
    if (look_ && look_->listed.contains(*xWindow)) {
        pid = look_->owners.OwnerOf(*xWindow);
    } else {
        ServerReplies& replies = *call.replies();
        if (!AttributesOf(replies, *xWindow))
            return 0;
        auto clients = AskClients(*connection_, replies);
        pid = OwnersFrom(*connection_, replies, clients, clients_).OwnerOf(*xWindow);
    }
    if (processID)
        *processID = pid;
    return pid != 0 ? static_cast<std::uint32_t>(pid) : 1;
}

std::intptr_t X11WindowServices::GetWindowLong(WindowHandle window, int index) {
    Call call(*this);
    const auto xWindow = AsXWindow(window);
    if (index != kGwlHwndParent || !call.replies() || !xWindow)
        return 0;
    const auto owner = ReadSingleValue32(*call.replies(), *xWindow, XA_WM_TRANSIENT_FOR, XA_WINDOW);
    return owner ? static_cast<std::intptr_t>(*owner) : 0;
}

bool X11WindowServices::PostMessage(WindowHandle window, std::uint32_t message,
                                    std::uintptr_t /*wParam*/, std::intptr_t /*lParam*/) {
    Call call(*this);
    const auto xWindow = AsXWindow(window);
    if (message != kWmClose || !call.replies() || !xWindow)
        return false;
    const WindowAtoms& atoms = call.atoms();
    const auto protocols =
        ReadValues32(*call.replies(), *xWindow, atoms.wmProtocols, XA_ATOM, kMaxProtocols);
    if (!protocols ||
        std::find(protocols->begin(), protocols->end(), atoms.wmDeleteWindow) == protocols->end())
        return false;
    return SendDeleteRequest(*call.replies(), *xWindow, atoms);
}

bool X11WindowServices::IsWindowVisible(WindowHandle window) {
    Call call(*this);
    const auto xWindow = AsXWindow(window);
    if (!call.replies() || !xWindow)
        return false;
    const auto attributes = AttributesOf(*call.replies(), *xWindow);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::string X11WindowServices::GetClassName(WindowHandle window) {
    Call call(*this);
    const auto xWindow = AsXWindow(window);
    if (!call.replies() || !xWindow)
        return {};
    // Instance name, NUL, class name, NUL; the last NUL may be missing.
    const auto text =
        ReadText8(*call.replies(), *xWindow, XA_WM_CLASS, {XA_STRING}, kMaxClassBytes);
    return text ? ClassNameOf(*text) : std::string();
}

} // namespace vellmark::x11

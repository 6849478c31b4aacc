// SPDX-License-Identifier: MIT
// A connection to the desktop session's D-Bus bus ($DBUS_SESSION_BUS_ADDRESS)
// whose every exchange ends by one deadline: method calls to a desktop's
// services and their replies, and method calls that a desktop makes to an
// object of ours. A bus or a service that does not answer in time counts
// as not answering; nothing here waits longer than the deadline allows.
#pragma once

#include "platform/Deadline.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <variant>
#include <vector>

struct sd_bus;
struct sd_bus_message;

namespace vellmark::linux_backend {

// One argument of a method call, by its D-Bus type: s, u, i or b.
using BusArgument = std::variant<std::string, std::uint32_t, std::int32_t, bool>;

struct BusMethod {
    std::string destination;
    std::string path;
    std::string interface;
    std::string member;
};

// A method's reply; its arguments are read in order, each read giving
// nothing when the next argument is not of that type.
class BusReply {
public:
    explicit BusReply(sd_bus_message* message);
    ~BusReply();
    BusReply(BusReply&& other) noexcept;
    BusReply& operator=(BusReply&& other) noexcept;
    BusReply(const BusReply&) = delete;
    BusReply& operator=(const BusReply&) = delete;

    std::optional<std::string> ReadString();
    std::optional<std::uint32_t> ReadUint32();
    std::optional<std::int32_t> ReadInt32();
    std::optional<bool> ReadBool();
    // Steps into the next argument when it is a container of that type
    // ('a' an array, 'r' a struct) with those contents: false when it is
    // not, or when an array has no more elements. ExitContainer steps
    // back out once the container was read to its end.
    bool EnterContainer(char type, const char* contents);
    bool ExitContainer();

private:
    sd_bus_message* message_;
};

class SessionBus {
public:
    // Connects to the bus that $DBUS_SESSION_BUS_ADDRESS names; not
    // connected when that is unset or the bus does not take us by the
    // deadline, which bounds every exchange below too.
    explicit SessionBus(Deadline deadline);
    ~SessionBus();
    SessionBus(SessionBus&& other) noexcept;
    SessionBus& operator=(SessionBus&& other) noexcept;
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool Connected() const;
    // Whether the bus or a service failed to answer by the deadline
    // (rather than answering with an error or closing).
    bool Missed() const;
    // This connection's unique name (":1.42"); "" when not connected.
    const std::string& UniqueName() const;
    // The error name of the last call that the bus or the service refused
    // ("org.freedesktop.DBus.Error.ServiceUnknown", say); "" after a
    // call that succeeded.
    const std::string& LastErrorName() const;

    // While the deadline has passed, the exchange goes on a little longer
    // as long as this process runs (Deadline.h: Patience); the bus
    // daemon's, as the far end of the connection, until this is called.
    void WatchServer(pid_t pid);

    // The reply to the method call; nothing on an error reply, a missed
    // deadline or a lost connection.
    std::optional<BusReply> Call(const BusMethod& method,
                                 const std::vector<BusArgument>& arguments = {});

    // What the bus daemon tells of another connection: the unique name of
    // the one that owns a name, and the process and user of a connection.
    // Nothing where it tells nothing, or a PID that no process can have.
    std::optional<std::string> NameOwner(const std::string& name);
    std::optional<pid_t> ConnectionPid(const std::string& connection);
    std::optional<uid_t> ConnectionUser(const std::string& connection);

    // From now on, method calls of interface.member on path from the given
    // sender (a unique name; the sender is not checked when empty) with one
    // string argument are taken, and answered with an empty reply; others
    // on that path are refused. One path at a time.
    bool Listen(const std::string& path, const std::string& interface, const std::string& member,
                const std::string& sender);
    // The string argument of the next such call, waiting for it until the
    // deadline; nothing when none came by then. Calls that arrived during
    // an earlier Call are kept for this.
    std::optional<std::string> Receive();

private:
    struct State;
    // Handles what has arrived and waits for more until the deadline, till
    // done says so; false when the deadline passed or the connection was
    // lost first.
    template <class Done> bool RunUntil(const Done& done);

    std::unique_ptr<State> state_;
};

} // namespace vellmark::linux_backend

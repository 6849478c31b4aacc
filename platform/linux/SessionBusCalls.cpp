// SPDX-License-Identifier: MIT
#include "platform/linux/SessionBusCalls.h"

#include "platform/PeerProcess.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <limits>
#include <systemd/sd-bus.h>
#include <utility>

namespace vellmark::linux_backend {

namespace {

// A desktop's answer to us stays far below this; a larger one is refused.
constexpr std::size_t kMaxReceived = 16u << 20;

struct SlotDeleter {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using UniqueSlot = std::unique_ptr<sd_bus_slot, SlotDeleter>;

struct MessageDeleter {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using UniqueMessage = std::unique_ptr<sd_bus_message, MessageDeleter>;

bool Append(sd_bus_message* message, const BusArgument& argument) {
    return std::visit(
        [message](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return sd_bus_message_append_basic(message, 's', value.c_str()) >= 0;
            } else if constexpr (std::is_same_v<T, std::uint32_t>) {
                return sd_bus_message_append_basic(message, 'u', &value) >= 0;
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return sd_bus_message_append_basic(message, 'i', &value) >= 0;
            } else {
                const int flag = value ? 1 : 0;
                return sd_bus_message_append_basic(message, 'b', &flag) >= 0;
            }
        },
        argument);
}

} // namespace

BusReply::BusReply(sd_bus_message* message) : message_(sd_bus_message_ref(message)) {}

BusReply::~BusReply() {
    if (message_ != nullptr)
        sd_bus_message_unref(message_);
}

BusReply::BusReply(BusReply&& other) noexcept : message_(std::exchange(other.message_, nullptr)) {}

BusReply& BusReply::operator=(BusReply&& other) noexcept {
    if (this != &other) {
        if (message_ != nullptr)
            sd_bus_message_unref(message_);
        message_ = std::exchange(other.message_, nullptr);
    }
    return *this;
}

std::optional<std::string> BusReply::ReadString() {
    const char* text = nullptr;
    if (message_ == nullptr || sd_bus_message_read_basic(message_, 's', &text) <= 0 ||
        text == nullptr)
        return std::nullopt;
    return std::string(text);
}

std::optional<std::uint32_t> BusReply::ReadUint32() {
    std::uint32_t value = 0;
    if (message_ == nullptr || sd_bus_message_read_basic(message_, 'u', &value) <= 0)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> BusReply::ReadInt32() {
    std::int32_t value = 0;
    if (message_ == nullptr || sd_bus_message_read_basic(message_, 'i', &value) <= 0)
        return std::nullopt;
    return value;
}

std::optional<bool> BusReply::ReadBool() {
    int value = 0;
    if (message_ == nullptr || sd_bus_message_read_basic(message_, 'b', &value) <= 0)
        return std::nullopt;
    return value != 0;
}

bool BusReply::EnterContainer(char type, const char* contents) {
    return message_ != nullptr && sd_bus_message_enter_container(message_, type, contents) > 0;
}

bool BusReply::ExitContainer() {
    return message_ != nullptr && sd_bus_message_exit_container(message_) >= 0;
}

struct SessionBus::State {
    explicit State(Deadline deadline) : patience(deadline) {}
    ~State() { Close(); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void Close() {
        listening.reset();
        // No flush: a bus that does not read would hold us without end.
        if (bus != nullptr)
            sd_bus_close_unref(bus);
        bus = nullptr;
    }

    bool ServerRuns() const {
        return server > 0 ? ProcessRuns(server) : PeerProcessRuns(sd_bus_get_fd(bus));
    }

    static int OnCall(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto& state = *static_cast<State*>(userdata);
        if (!sd_bus_message_is_method_call(message, state.interface.c_str(), state.member.c_str()))
            return 0;
        const char* sender = sd_bus_message_get_sender(message);
        if (!state.sender.empty() && (sender == nullptr || state.sender != sender))
            return sd_bus_reply_method_errorf(message, SD_BUS_ERROR_ACCESS_DENIED,
                                              "Not expected from this sender");
        const char* text = nullptr;
        if (sd_bus_message_read_basic(message, 's', &text) <= 0 || text == nullptr)
            return sd_bus_reply_method_errorf(message, SD_BUS_ERROR_INVALID_ARGS,
                                              "One string was expected");
        std::string received(text);
        if (received.size() > kMaxReceived)
            return sd_bus_reply_method_errorf(message, SD_BUS_ERROR_LIMITS_EXCEEDED, "Too long");
        state.received.push_back(std::move(received));
        sd_bus_reply_method_return(message, "");
        return 1;
    }

    sd_bus* bus = nullptr;
    Patience patience;
    bool missed = false;
    pid_t server = 0;
    std::string uniqueName;
    std::string lastError;
    UniqueSlot listening;
    std::string interface;
    std::string member;
    std::string sender;
    std::deque<std::string> received;
};

template <class Done> bool SessionBus::RunUntil(const Done& done) {
    State& state = *state_;
    for (;;) {
        if (state.bus == nullptr)
            return false;
        if (done())
            return true;
        const int processed = sd_bus_process(state.bus, nullptr);
        if (processed < 0) {
            state.Close();
            return false;
        }
        if (processed > 0)
            continue;
        if (done())
            return true;
        const int left = state.patience.MillisecondsLeft();
        if (left == 0) {
            if (state.patience.Stretch([&state] { return state.ServerRuns(); }))
                continue;
            state.missed = true;
            return false;
        }
        const int waited = sd_bus_wait(state.bus, static_cast<std::uint64_t>(left) * 1000);
        if (waited < 0 && waited != -EINTR) {
            state.Close();
            return false;
        }
    }
}

SessionBus::SessionBus(Deadline deadline) : state_(std::make_unique<State>(deadline)) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0')
        return;
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0)
        return;
    state_->bus = bus;
    if (sd_bus_set_address(bus, address) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0) {
        state_->Close();
        return;
    }
    // Until the bus has taken the connection and named it, sd-bus would
    // wait for it on its own terms.
    if (!RunUntil([bus] { return sd_bus_is_ready(bus) > 0; })) {
        state_->Close();
        return;
    }
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus, &unique) < 0 || unique == nullptr) {
        state_->Close();
        return;
    }
    state_->uniqueName = unique;
}

SessionBus::~SessionBus() = default;
SessionBus::SessionBus(SessionBus&& other) noexcept = default;
SessionBus& SessionBus::operator=(SessionBus&& other) noexcept = default;

bool SessionBus::Connected() const {
    return state_ && state_->bus != nullptr;
}

bool SessionBus::Missed() const {
    return state_ && state_->missed;
}

const std::string& SessionBus::UniqueName() const {
    return state_->uniqueName;
}

const std::string& SessionBus::LastErrorName() const {
    return state_->lastError;
}

void SessionBus::WatchServer(pid_t pid) {
    state_->server = pid;
}

std::optional<BusReply> SessionBus::Call(const BusMethod& method,
                                         const std::vector<BusArgument>& arguments) {
    if (!Connected())
        return std::nullopt;
    state_->lastError.clear();
    sd_bus_message* created = nullptr;
    if (sd_bus_message_new_method_call(state_->bus, &created, method.destination.c_str(),
                                       method.path.c_str(), method.interface.c_str(),
                                       method.member.c_str()) < 0)
        return std::nullopt;
    const UniqueMessage message(created);
    for (const BusArgument& argument : arguments)
        if (!Append(message.get(), argument))
            return std::nullopt;

    struct Outcome {
        bool done = false;
        std::optional<BusReply> reply;
        std::string error;
    } outcome;
    const auto onReply = [](sd_bus_message* reply, void* userdata, sd_bus_error*) {
        auto& result = *static_cast<Outcome*>(userdata);
        result.done = true;
        if (sd_bus_message_is_method_error(reply, nullptr)) {
            const sd_bus_error* error = sd_bus_message_get_error(reply);
            result.error = error != nullptr && error->name != nullptr ? error->name : "error";
        } else {
            result.reply.emplace(reply);
        }
        return 1;
    };
    sd_bus_slot* pending = nullptr;
    // The deadline is ours (RunUntil); sd-bus's own time-out only backs it.
    if (sd_bus_call_async(state_->bus, &pending, message.get(), onReply, &outcome, 0) < 0)
        return std::nullopt;
    // Dropping the slot forgets a reply that has not come.
    const UniqueSlot slot(pending);
    if (!RunUntil([&outcome] { return outcome.done; }))
        return std::nullopt;
    state_->lastError = outcome.error;
    return std::move(outcome.reply);
}

namespace {

BusMethod BusDaemon(const char* member) {
    return {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", member};
}

} // namespace

std::optional<std::string> SessionBus::NameOwner(const std::string& name) {
    auto reply = Call(BusDaemon("GetNameOwner"), {name});
    return reply ? reply->ReadString() : std::nullopt;
}

std::optional<pid_t> SessionBus::ConnectionPid(const std::string& connection) {
    auto reply = Call(BusDaemon("GetConnectionUnixProcessID"), {connection});
    const auto pid = reply ? reply->ReadUint32() : std::nullopt;
    if (!pid || *pid == 0 || *pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max()))
        return std::nullopt;
    return static_cast<pid_t>(*pid);
}

std::optional<uid_t> SessionBus::ConnectionUser(const std::string& connection) {
    auto reply = Call(BusDaemon("GetConnectionUnixUser"), {connection});
    const auto uid = reply ? reply->ReadUint32() : std::nullopt;
    return uid ? std::optional<uid_t>(static_cast<uid_t>(*uid)) : std::nullopt;
}

bool SessionBus::Listen(const std::string& path, const std::string& interface,
                        const std::string& member, const std::string& sender) {
    if (!Connected())
        return false;
    state_->listening.reset();
    state_->received.clear();
    state_->interface = interface;
    state_->member = member;
    state_->sender = sender;
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_object(state_->bus, &slot, path.c_str(), &State::OnCall, state_.get()) < 0)
        return false;
    state_->listening.reset(slot);
    return true;
}

std::optional<std::string> SessionBus::Receive() {
    if (!state_->listening || !RunUntil([this] { return !state_->received.empty(); }))
        return std::nullopt;
    std::string text = std::move(state_->received.front());
    state_->received.pop_front();
    return text;
}

} // namespace vellmark::linux_backend

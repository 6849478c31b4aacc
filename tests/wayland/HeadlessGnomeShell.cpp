// SPDX-License-Identifier: MIT
#include "tests/wayland/HeadlessGnomeShell.h"

#include "platform/wayland/GnomeShellWindowServices.h"
#include "tests/support/Await.h"
#include "tests/support/Nobody.h"
#include "tests/support/ProcText.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>

namespace vellmark::testing {

namespace {

namespace fs = std::filesystem;

// GNOME Shell takes its time to start on a loaded machine: only a failing
// start waits this long.
constexpr std::chrono::minutes kStartPatience{3};
constexpr char kShellBusName[] = "org.gnome.Shell";

// Sends what is still queued, closes the connection and drops the reference, so a name that the
// connection owns is released with it.
struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;

Bus Connect(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0)
        return {};
    // Owned from here on, so that each early return below frees it.
    Bus owned(bus);
    // The address and the client mode have to be set before the start. Client mode makes sd-bus
    // say Hello to the bus daemon, without which the daemon serves no calls.
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0)
        return {};
    return owned;
}

// Asks the bus daemon and not the name's owner, so a shell that is still busy does not hold up the
// answer, and asking starts no service. A failed call counts as no owner.
bool NameHasOwner(sd_bus* bus, const char* name) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    // The reply is read only if the call succeeded; otherwise there is none. sd-bus stores a
    // boolean in an int, hence the type of owned.
    const bool asked = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", "NameHasOwner", &error, &reply,
                                          "s", name) >= 0 &&
                       sd_bus_message_read(reply, "b", &owned) >= 0;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return asked && owned != 0;
}

// One Wayland connection that has asked the compositor for a round trip
// (wl_display.sync) and looks, without blocking, whether it came back.
class RoundTrip {
public:
    explicit RoundTrip(const std::string& socket) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path has to leave room for its closing zero, which the zeroed address supplies: with
        // the 108 bytes that Linux has, 107 characters fit. A longer one leaves fd_ at -1, which
        // Failed() reports.
        if (socket.size() >= sizeof address.sun_path)
            return;
        socket.copy(address.sun_path, socket.size());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Fails as long as the shell has not made its socket; Start then tries with a new object
        // at its next look.
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            Close();
            return;
        }
        // wl_display (object 1), request 0 (sync), 12 bytes, new callback 2.
        const std::array<std::uint32_t, 3> sync{1, (12U << 16) | 0U, kCallback};
        // MSG_NOSIGNAL turns a closed peer into an error; without it SIGPIPE would end the test.
        // Twelve bytes fit a fresh socket's buffer, so a partial send counts as a failure.
        if (::send(fd_, sync.data(), sizeof sync, MSG_NOSIGNAL) != sizeof sync)
            Close();
    }
    ~RoundTrip() { Close(); }
    // A copy would close the same descriptor a second time.
    RoundTrip(const RoundTrip&) = delete;
    RoundTrip& operator=(const RoundTrip&) = delete;

    bool Failed() const { return fd_ < 0; }
    // Reads what has come; true once the callback's "done" event is in.
    bool Done() {
        pollfd ready{fd_, POLLIN, 0};
        // Takes in everything that has arrived; the timeout of 0 keeps poll from waiting.
        while (fd_ >= 0 && ::poll(&ready, 1, 0) > 0) {
            std::array<char, 4096> buffer{};
            const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
            // 0 means that the shell closed the connection, less than 0 an error. Closing makes
            // Failed() true, so that Start connects again.
            if (got <= 0) {
                Close();
                return false;
            }
            received_.append(buffer.data(), static_cast<std::size_t>(got));
        }
        // Events: object ID, then size and opcode in one word.
        for (std::size_t at = 0; at + 8 <= received_.size();) {
            std::uint32_t header[2];
            // Copied out, because an event in the string need not be aligned for a 32-bit read.
            received_.copy(reinterpret_cast<char*>(header), 8, at);
            const std::uint32_t size = header[1] >> 16;
            if (header[0] == kCallback && (header[1] & 0xFFFF) == 0)
                return true;
            // The size includes the 8 bytes of the header. A smaller one is malformed, and 0 would
            // keep the loop in place for good.
            if (size < 8)
                return false;
            at += size;
        }
        return false;
    }

private:
    static constexpr std::uint32_t kCallback = 2;
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        // Makes a second Close harmless and is what Failed() looks at.
        fd_ = -1;
    }
    int fd_ = -1;
    std::string received_;
};

// The child of the process whose name is the given one; 0 for none.
pid_t ChildNamed(pid_t parent, const std::string& name) {
    std::error_code error;
    // The kernel lists children by the thread that started them, so each of the parent's threads
    // is looked at. A parent that has gone lists nothing and gives 0.
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;)
            if (ReadVanishingFile("/proc/" + std::to_string(child) + "/comm") == name + "\n")
                return child;
    }
    return 0;
}

} // namespace

HeadlessGnomeShell::HeadlessGnomeShell(const std::string& extensionFolder) {
    // After a failed start the keeper may still run; the destructor ends it as it does after a
    // good one.
    Start(extensionFolder);
}

HeadlessGnomeShell::~HeadlessGnomeShell() {
    // The keeper ends everything that the session started, then itself.
    if (keeper_ > 0) {
        ::kill(keeper_, SIGTERM);
        // The folder is removed only after the keeper has gone, so the session is not using it any
        // more.
        while (::waitpid(keeper_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    std::error_code ignored;
    if (!runtimeDir_.empty())
        fs::remove_all(runtimeDir_, ignored);
}

bool HeadlessGnomeShell::Prepare(const std::string& extensionFolder) {
    char folder[] = "/tmp/vellmark-gnome-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return false;
    // Stored at once, so that the destructor removes the folder even when a later step fails.
    runtimeDir_ = folder;
    std::error_code error;
    const fs::path settings = fs::path(runtimeDir_) / "home/.config/glib-2.0/settings";
    fs::create_directories(settings, error);
    // The values are GVariant text: an empty array does not show its type and needs the "@as",
    // while ['name'] does without.
    const std::string enabled = extensionFolder.empty()
                                    ? "@as []"
                                    : std::string("['") + wayland::kGnomeShellExtensionUuid + "']";
    // No welcome tour over the windows, and no word that the screen cannot
    // lock (it has been told once already).
    std::ofstream(settings / "keyfile") << "[org/gnome/shell]\n"
                                        << "enabled-extensions=" << enabled << "\n"
                                        << "disable-user-extensions=false\n"
                                        << "welcome-dialog-last-shown-version='999'\n";
    const fs::path shellData = fs::path(runtimeDir_) / "home/.local/share/gnome-shell";
    fs::create_directories(shellData, error);
    std::ofstream(shellData / "lock-warning-shown");
    // The user's session, but without the overview that it opens with.
    const fs::path modes = fs::path(runtimeDir_) / "data/gnome-shell/modes";
    fs::create_directories(modes, error);
    std::ofstream(modes / "vellmark-test.json")
        << "{\"parentMode\": \"user\", \"hasOverview\": false}\n";
    if (!extensionFolder.empty()) {
        // GNOME Shell loads an extension only from a folder named by its UUID.
        const fs::path installed = fs::path(runtimeDir_) / "data/gnome-shell/extensions" /
                                   wayland::kGnomeShellExtensionUuid;
        fs::create_directories(installed, error);
        fs::copy(extensionFolder, installed, fs::copy_options::recursive, error);
        // Looked at here, because the next call that takes error overwrites it.
        if (error)
            return false;
    }
    fs::create_directories(fs::path(runtimeDir_) / "data", error);
    // The test's user made all of this, so each entry is handed to the shell's user. lchown
    // changes a link itself and not its target. The walk leaves out the top folder, which the
    // return statement deals with.
    for (const auto& entry : fs::recursive_directory_iterator(runtimeDir_, error))
        if (::lchown(entry.path().c_str(), uid_, gid_) != 0)
            return false;
    return !error && ::chown(runtimeDir_.c_str(), uid_, gid_) == 0 &&
           ::chmod(runtimeDir_.c_str(), 0700) == 0;
}

void HeadlessGnomeShell::Start(const std::string& extensionFolder) {
    // Checked before anything is created, so a machine without GNOME Shell gets its reason with
    // nothing to clean up.
    for (const char* program : {"/usr/bin/gnome-shell", "/usr/bin/dbus-daemon"})
        if (::access(program, X_OK) != 0) {
            reason_ = std::string(program) + " is not installed";
            return;
        }
    uid_ = ::geteuid() == 0 ? kNobody : ::geteuid();
    gid_ = ::geteuid() == 0 ? kNobody : ::getegid();
    if (!Prepare(extensionFolder)) {
        reason_ = "cannot prepare a runtime folder for GNOME Shell";
        return;
    }
    // Named unlike wayland-N, as a session may name it: the program finds
    // the shell's clients by WAYLAND_DISPLAY (GnomeShellSession names it).
    waylandSocket_ = runtimeDir_ + "/gnome-0";
    // The keeper is told only the folder and the two IDs, so the names gnome-0 and bus must match
    // those that it uses.
    sessionBus_ = "unix:path=" + runtimeDir_ + "/bus";

    const std::string log = runtimeDir_ + "/log";
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // execv takes pointers to writable characters, hence the local strings. They are made before
    // the fork, which leaves the child only system calls. The keeper keeps the test's own user;
    // the IDs are passed to it as arguments.
    std::string keeper = VELLMARK_GNOME_SHELL_SESSION;
    std::string runtime = runtimeDir_;
    std::string uid = std::to_string(uid_);
    std::string gid = std::to_string(gid_);
    char* argv[] = {keeper.data(), runtime.data(), uid.data(), gid.data(), nullptr};
    keeper_ = ::fork();
    if (keeper_ == 0) {
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    if (out >= 0)
        ::close(out);
    if (keeper_ < 0) {
        // 0 is the one value for no keeper, and a PID of -1 would address every process in a kill.
        keeper_ = 0;
        reason_ = "cannot start GNOME Shell's keeper";
        return;
    }

    // Its socket comes long before it answers: ready once a round trip
    // came back, then once its D-Bus names are there.
    std::unique_ptr<RoundTrip> trip;
    Bus bus;
    const bool ready = AwaitWith(
        [&] {
            // Without the keeper nothing will answer, so true only ends the wait; the checks after
            // it find out which case it was.
            if (!KeeperRuns())
                return true;
            // A trip under way is kept, however long the shell takes; only a failed one is
            // replaced. One that came back stays done at later looks, since it keeps what it
            // received.
            if (!trip || trip->Failed())
                trip = std::make_unique<RoundTrip>(waylandSocket_);
            if (!trip->Done())
                return false;
            // Connected once and kept for later looks; an empty Bus from a failed try is replaced
            // at the next one.
            if (!bus)
                bus = Connect(sessionBus_);
            // The extension's name is waited for only if a folder was given; otherwise nobody
            // would ever own it.
            return bus && NameHasOwner(bus.get(), kShellBusName) &&
                   (extensionFolder.empty() ||
                    NameHasOwner(bus.get(), wayland::kGnomeShellExtensionBusName));
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, kStartPatience);
    if (!KeeperRuns())
        reason_ = "GNOME Shell did not come up headless: " + LogTail();
    else if (!ready)
        reason_ = "GNOME Shell did not answer in time: " + LogTail();
    else if ((shellPid_ = ChildNamed(keeper_, "gnome-shell")) == 0)
        reason_ = "gnome-shell is not the keeper's child";
}

bool HeadlessGnomeShell::KeeperRuns() {
    if (keeper_ <= 0)
        return false;
    // WNOHANG gives 0 while the keeper runs and its PID once it has exited, which also reaps it.
    // After that keeper_ must be 0, or the destructor could signal another process that got the
    // same number.
    if (::waitpid(keeper_, nullptr, WNOHANG) != keeper_)
        return true;
    keeper_ = 0;
    return false;
}

std::string HeadlessGnomeShell::LogTail() const {
    std::string tail = ReadVanishingFile(runtimeDir_ + "/log");
    // Of a log of 2000 bytes, those from 1200 on are kept.
    if (tail.size() > 800)
        tail = tail.substr(tail.size() - 800);
    return tail;
}

bool HeadlessGnomeShell::Screenshot(const std::string& path) const {
    // The shell takes screenshots only for a few callers, told by the
    // well-known name they own: this connection owns that of the
    // screenshot tool.
    const Bus bus = Connect(sessionBus_);
    // The name lasts as long as the connection, so bus has to live until the call below has
    // returned. With no flags, the request fails when another connection already owns the name.
    if (!bus || sd_bus_request_name(bus.get(), "org.gnome.Screenshot", 0) < 0)
        return false;
    // The shell writes as its own user, so the picture goes into the runtime folder, which that
    // user owns, and is copied out from there.
    const std::string shot = runtimeDir_ + "/screenshot.png";
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int success = 0;
    // Points into the reply, so it is not valid after the unref below.
    const char* used = nullptr;
    // The two zeros leave out the pointer and the flash. The call can succeed while the shell
    // reports a failure in its first result, so both are checked.
    const bool taken =
        sd_bus_call_method(bus.get(), "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                           "org.gnome.Shell.Screenshot", "Screenshot", &error, &reply, "bbs", 0, 0,
                           shot.c_str()) >= 0 &&
        sd_bus_message_read(reply, "bs", &success, &used) >= 0 && success != 0;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (!taken)
        return false;
    std::error_code copyError;
    fs::create_directories(fs::path(path).parent_path(), copyError);
    fs::copy_file(shot, path, fs::copy_options::overwrite_existing, copyError);
    fs::remove(shot, copyError);
    return !copyError;
}

} // namespace vellmark::testing

// SPDX-License-Identifier: MIT
// Runs a headless GNOME Shell for a test, and ends everything it started
// when told to (SIGTERM, or its parent going away).
//
//   vellmark-test-GnomeShellSession RUNTIME_DIR UID GID
//
// GNOME Shell asks logind for a seat unless /run/systemd hides it, needs a
// system bus that lets it talk, and reaches out to the extensions website:
// so it runs in a mount namespace with a tmpfs over /run/systemd, with a
// system bus of its own, and in a network namespace with only loopback.
// The buses and GNOME Shell run as UID:GID; a caller that is not root gets
// a user namespace that maps only its own IDs.
//
// RUNTIME_DIR holds what the caller prepared (home/, data/ with the session
// mode vellmark-test that the shell runs in) and gets the
// sockets: system_bus, bus (the session bus), gnome-0 (the shell's Wayland
// socket, named unlike wayland-N as a session may name it). Everything this
// starts, and everything that it starts in turn (the session bus's
// services daemonize and would outlive the shell), ends up a descendant of
// this process, which is their subreaper; each is ended by its PID.
//
// Exit status: 0 once ended on request, 3 when GNOME Shell ended by itself,
// 2 when it could not be set up (the reason on standard error).
#include "tests/linux/UnixSockets.h"
#include "tests/support/ExecPointers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEndedOnRequest = 0;
constexpr int kCannotSetUp = 2;
constexpr int kShellEnded = 3;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "cannot set up GNOME Shell: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(kCannotSetUp);
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    return static_cast<bool>(file.flush());
}

// Lets this process mount and configure networks in namespaces of its own.
void EnterNamespaces() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
            Fail("unshare");
        return;
    }
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
        Fail("unshare with a user namespace");
    if (!WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        Fail("map the user's IDs");
}

void HideSeatsAndNetwork() {
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        Fail("make the mounts private");
    struct stat folder {};
    if (::stat("/run/systemd", &folder) == 0 &&
        ::mount("tmpfs", "/run/systemd", "tmpfs", MS_NOSUID | MS_NODEV, "mode=755") != 0)
        Fail("hide /run/systemd");
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ::ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        Fail("read loopback's flags");
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        Fail("bring loopback up");
    ::close(fd);
}

std::string BusConfig(const std::string& type, const std::string& socket, bool services) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>" +
           type + "</type>\n  <listen>unix:path=" + socket +
           "</listen>\n  <auth>EXTERNAL</auth>\n" +
           (services ? "  <standard_session_servicedirs/>\n" : "") +
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

struct Account {
    uid_t uid;
    gid_t gid;
};

pid_t Spawn(const Account& account, std::vector<std::string> arguments,
            std::vector<std::string> environment, const sigset_t& original) {
    const std::vector<char*> argv = vellmark::testing::ExecPointers(arguments);
    const std::vector<char*> envp = vellmark::testing::ExecPointers(environment);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::sigprocmask(SIG_SETMASK, &original, nullptr);
    if (::geteuid() != account.uid &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(account.gid, account.gid, account.gid) != 0 ||
         ::setresuid(account.uid, account.uid, account.uid) != 0))
        ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

// Waits until the bus listens; false if it ended first, or if this
// process was asked to end meanwhile (signals: its signal descriptor).
bool AwaitBus(pid_t bus, const std::string& socket, int signals) {
    while (!vellmark::testing::Listens(socket)) {
        if (::waitpid(bus, nullptr, WNOHANG) == bus)
            return false;
        // A signal, or a look at the socket again before long.
        pollfd signalled{signals, POLLIN, 0};
        if (::poll(&signalled, 1, 10) <= 0)
            continue;
        signalfd_siginfo info{};
        if (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info) &&
            info.ssi_signo != SIGCHLD)
            return false;
    }
    return true;
}

// The children of every thread of the process: its services need not fork
// from its main thread.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream file(task.path() / "children");
        for (pid_t child = 0; file >> child;)
            children.push_back(child);
    }
    return children;
}

// The parent PID in /proc/PID/stat; 0 when it cannot be read.
pid_t ParentOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), {}};
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return 0;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + nameEnd + 1, " %c %d", &state, &parent) != 2)
        return 0;
    return parent;
}

// SIGKILL to a process known as the child of parent, through a pidfd that
// is checked to be that very process (not a newer one that took its PID).
void KillChild(pid_t parent, pid_t child) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (pidfd < 0)
        return;
    pollfd ended{pidfd, POLLIN, 0};
    if (ParentOf(child) == parent && ::poll(&ended, 1, 0) == 0)
        ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
    ::close(pidfd);
}

// Ends every descendant, top down, and reaps whatever comes to this
// subreaper, until no child is left.
void EndEverything() {
    for (;;) {
        std::vector<pid_t> parents{::getpid()};
        while (!parents.empty()) {
            const pid_t parent = parents.back();
            parents.pop_back();
            for (const pid_t child : ChildrenOf(parent)) {
                KillChild(parent, child);
                parents.push_back(child);
            }
        }
        const pid_t reaped = ::waitpid(-1, nullptr, 0);
        if (reaped < 0 && errno == ECHILD)
            return;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s RUNTIME_DIR UID GID\n", argv[0]);
        return kCannotSetUp;
    }
    const std::string runtime = argv[1];
    const Account account{static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10)),
                          static_cast<gid_t>(std::strtoul(argv[3], nullptr, 10))};
    const pid_t caller = ::getppid();

    // Signals are taken through a descriptor; the programs started get the
    // mask as it was.
    sigset_t handled;
    sigset_t original;
    sigemptyset(&handled);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&handled, signal);
    ::sigprocmask(SIG_BLOCK, &handled, &original);
    const int signals = ::signalfd(-1, &handled, SFD_CLOEXEC);
    if (signals < 0 || ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 ||
        ::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        Fail("take signals");
    if (::getppid() != caller)
        return kEndedOnRequest;

    EnterNamespaces();
    HideSeatsAndNetwork();

    const std::string systemBus = runtime + "/system_bus";
    const std::string sessionBus = runtime + "/bus";
    if (!WriteFile(runtime + "/system-bus.conf", BusConfig("system", systemBus, false)) ||
        !WriteFile(runtime + "/session-bus.conf", BusConfig("session", sessionBus, true)))
        Fail("write the bus configurations");

    const std::string path = "PATH=/usr/local/bin:/usr/bin:/bin";
    const std::vector<std::string> environment{
        path, "HOME=" + runtime + "/home", "XDG_RUNTIME_DIR=" + runtime,
        "XDG_CONFIG_HOME=" + runtime + "/home/.config",
        "XDG_DATA_DIRS=" + runtime + "/data:/usr/local/share:/usr/share",
        // The extensions to enable are in the keyfile the caller wrote.
        "GSETTINGS_BACKEND=keyfile", "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + systemBus,
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + sessionBus, "LANG=C.UTF-8"};
    // A bus of the shell's own, with the configuration written for it;
    // false where it did not come to listen.
    const auto startBus = [&](const std::string& kind, const std::string& socket) {
        const pid_t bus = Spawn(account,
                                {"/usr/bin/dbus-daemon", "--nofork",
                                 "--config-file=" + runtime + "/" + kind + "-bus.conf"},
                                environment, original);
        if (bus > 0 && AwaitBus(bus, socket, signals))
            return true;
        std::fprintf(stderr, "cannot set up GNOME Shell: its %s bus did not start\n", kind.c_str());
        EndEverything();
        return false;
    };
    if (!startBus("system", systemBus) || !startBus("session", sessionBus))
        return kCannotSetUp;
    const pid_t shell =
        Spawn(account,
              {"/usr/bin/gnome-shell", "--headless", "--wayland", "--no-x11", "--wayland-display",
               "gnome-0", "--virtual-monitor", "1280x800", "--mode=vellmark-test"},
              environment, original);
    if (shell <= 0)
        Fail("start gnome-shell");

    int status = kEndedOnRequest;
    for (bool running = true; running;) {
        signalfd_siginfo info{};
        if (::read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (info.ssi_signo != SIGCHLD)
            break;
        for (pid_t reaped; (reaped = ::waitpid(-1, nullptr, WNOHANG)) > 0;)
            if (reaped == shell) {
                std::fprintf(stderr, "gnome-shell ended by itself\n");
                status = kShellEnded;
                running = false;
            }
    }
    EndEverything();
    return status;
}

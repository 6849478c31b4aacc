// SPDX-License-Identifier: MIT
#include "tests/wayland/HeadlessCompositor.h"

#include "platform/linux/SessionBusCalls.h"
#include "tests/linux/UnixSockets.h"
#include "tests/support/Await.h"
#include "tests/support/ExecPointers.h"
#include "tests/support/Nobody.h"
#include "tests/support/ProcText.h"
#include "tests/support/ScopedVariable.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vellmark::testing {

namespace {

namespace fs = std::filesystem;

// Tries PATH's folders in order and returns the first file there that this process may execute, or
// "" when there is none. For "/usr/bin:/bin" the first pass takes characters 0 to 8, the second 9
// to 13, and a start of 14 ends the loop.
std::string ProgramPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        // find gives npos for the last folder, and min turns that into the end of the string.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

} // namespace

HeadlessCompositor::HeadlessCompositor(CompositorKind kind, bool xwayland) {
    // A failed start does not throw: it leaves a reason, and what already runs is ended here. KWin
    // goes first, because EndKWin also reaps pid_ and zeroes it when all went well; only if that
    // timed out does the SIGKILL below still have work.
    Start(kind, xwayland);
    if (!Started() && kwinPid_ > 0)
        EndKWin();
    if (!Started() && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // The PID is reaped and may be given to another process, so the destructor must not find
        // it here.
        pid_ = 0;
    }
}

HeadlessCompositor::~HeadlessCompositor() {
    // The processes end before their runtime folder is removed, since their sockets and log are in
    // it. When EndKWin has reaped dbus-run-session, pid_ is 0 and the next step is skipped.
    if (kwinPid_ > 0)
        EndKWin();
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // A signal to the test may interrupt the wait; without another try the compositor could
        // outlive the fixture.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::error_code ignored;
    // The path is still empty when Start gave up before it had a folder. The error code keeps
    // remove_all from throwing out of a destructor.
    if (!runtimeDir_.empty())
        fs::remove_all(runtimeDir_, ignored);
}

void HeadlessCompositor::Start(CompositorKind kind, bool xwayland) {
    // Every way out of Start that fails has set reason_, which is all that Started() looks at.
    const char* name = kind == CompositorKind::kSway     ? "sway"
                       : kind == CompositorKind::kWeston ? "weston"
                                                         : "kwin_wayland";
    const std::string program = ProgramPath(name);
    if (program.empty()) {
        reason_ = std::string(name) + " is not installed";
        return;
    }
    // Root runs it as nobody; anyone else as themselves.
    uid_ = ::geteuid() == 0 ? kNobody : ::geteuid();
    gid_ = ::geteuid() == 0 ? kNobody : ::getegid();
    // mkdtemp writes the final name over the X's, so this has to be a writable array. The folder
    // it makes is open to its owner alone, hence the chown to the user that the compositor runs
    // as.
    char folder[] = "/tmp/vellmark-wayland-XXXXXX";
    if (::mkdtemp(folder) == nullptr || ::chown(folder, uid_, gid_) != 0) {
        reason_ = "cannot make a runtime folder";
        return;
    }
    runtimeDir_ = folder;

    std::vector<std::string> arguments{program};
    if (kind == CompositorKind::kSway) {
        const fs::path config = fs::path(runtimeDir_) / "config";
        // XWayland lets in only its own user: the test's user is let in
        // before the display is told, by a script that sway runs.
        const passwd* self = ::getpwuid(::geteuid());
        // Sway runs this script with DISPLAY set. AwaitSockets waits for the x-display file that
        // it writes last, so whoever sees that file may already connect.
        const fs::path script = fs::path(runtimeDir_) / "display-ready";
        std::ofstream(script) << "#!/bin/sh\n"
                              << (uid_ != ::geteuid() && self != nullptr
                                      ? std::string("xhost +si:localuser:") + self->pw_name + "\n"
                                      : "")
                              << "echo \"$DISPLAY\" > " << runtimeDir_ << "/x-display\n";
        ::chmod(script.c_str(), 0755);
        // Without XWayland the script is still written, but no exec line in the config runs it.
        std::ofstream(config) << "output HEADLESS-1 resolution 1024x768\n"
                              << (xwayland ? "xwayland enable\nexec " + script.string() + "\n"
                                           : "xwayland disable\n");
        ::chmod(config.c_str(), 0644);
        arguments.insert(arguments.end(), {"-c", config.string()});
    } else if (kind == CompositorKind::kKWin) {
        // This replaces the whole command, as KWin runs under dbus-run-session. An empty one comes
        // with reason_ already set.
        arguments = KWinCommand();
        if (arguments.empty())
            return;
    } else {
        // Drawn in memory, so that its pictures can be taken; --debug lets
        // a client take them.
        arguments.insert(arguments.end(), {"--backend=headless-backend.so", "--use-pixman",
                                           "--width=1024", "--height=768", "--socket=wayland-t",
                                           "--no-config", "--idle-time=0", "--debug"});
    }
    // This is the complete environment, with nothing but PATH taken from the test's own. A DISPLAY
    // or WAYLAND_DISPLAY of the desktop that the tests run on thus cannot reach the compositor.
    std::vector<std::string> environment{
        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "XDG_RUNTIME_DIR=" + runtimeDir_, "HOME=" + runtimeDir_, "WLR_BACKENDS=headless",
        "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
        // The tests' pictures are taken through KWin's screenshot interface.
        "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1"};
    const std::string log = runtimeDir_ + "/log";
    // Close-on-exec applies to this descriptor only: the copies that Spawn makes with dup2 stay
    // open in the compositor.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = Spawn(arguments, environment, out, out);
    if (out >= 0)
        ::close(out);
    if (pid_ == 0) {
        reason_ = std::string("cannot start ") + name;
        return;
    }
    // The order matters: AwaitKWin asks on the bus only once the Wayland socket listens, and is
    // not reached when AwaitSockets failed.
    if (!AwaitSockets(kind, xwayland) || (kind == CompositorKind::kKWin && !AwaitKWin())) {
        std::string tail = ReadVanishingFile(log);
        // The end of the log is where the failure shows: of 1000 bytes, those from 400 on are
        // kept.
        if (tail.size() > 600)
            tail = tail.substr(tail.size() - 600);
        reason_ = std::string(name) + " did not come up headless: " + tail;
    }
}

bool HeadlessCompositor::AwaitSockets(CompositorKind kind, bool xwayland) {
    bool exited = false;
    // Each look lists a folder and connects to its sockets: a few a second.
    const bool ready = AwaitWith(
        [&] {
            // A compositor that has exited will never listen, so true here only stops the wait
            // early; exited tells this apart from success. The call also reaps the process.
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                exited = true;
                return true;
            }
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(runtimeDir_, error)) {
                const std::string file = entry.path().filename();
                // The name and the file can be there before anyone accepts, so only a socket that
                // answers a connection counts. The lock file beside it, such as wayland-1.lock,
                // shares the prefix and is passed over.
                if (file.starts_with("wayland-") && !file.ends_with(".lock") &&
                    !fs::is_directory(entry.path(), error) && Listens(entry.path()))
                    waylandSocket_ = entry.path();
                if (file.starts_with("sway-ipc.") && Listens(entry.path()))
                    ipcSocket_ = entry.path();
            }
            // Only sway has an IPC socket to wait for; the other kinds are ready with the Wayland
            // socket alone.
            const bool listening =
                !waylandSocket_.empty() && (kind != CompositorKind::kSway || !ipcSocket_.empty());
            if (listening && !xwayland)
                return true;
            // The line that sway's first command writes once XWayland is there.
            const std::string display = ReadVanishingFile(runtimeDir_ + "/x-display");
            // The closing newline shows that the line was written to its end: ":1" alone is read
            // again at the next look, ":1\n" gives ":1". A lone newline, from an empty DISPLAY, is
            // too short to pass.
            if (listening && display.size() > 1 && display.back() == '\n') {
                xDisplay_ = display.substr(0, display.size() - 1);
                return true;
            }
            return false;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    // Already reaped above, so no later kill or waitpid may use the number.
    if (exited)
        pid_ = 0;
    return ready && !exited;
}

pid_t HeadlessCompositor::Spawn(std::vector<std::string> arguments,
                                std::vector<std::string> environment, int outputFd,
                                int errorFd) const {
    // Both pointer arrays are built before the fork, so that the child only makes system calls
    // until it becomes the other program. The test may have threads, and one of them could hold
    // the allocator's lock at the fork.
    const std::vector<char*> argv = ExecPointers(arguments);
    const std::vector<char*> envp = ExecPointers(environment);
    const pid_t pid = ::fork();
    // A failed fork gives -1, which becomes 0, the callers' one value for no process. A failed
    // exec does not show here but as exit status 127, and a failed change of user as 126.
    if (pid != 0)
        return std::max<pid_t>(pid, 0);
    if (outputFd >= 0)
        ::dup2(outputFd, STDOUT_FILENO);
    if (errorFd >= 0)
        ::dup2(errorFd, STDERR_FILENO);
    // Groups go first and the user last: once the user ID is no longer root's, the process may not
    // change its groups. Without root there is nothing to give up, and the step is skipped.
    if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(gid_, gid_, gid_) != 0 ||
                            ::setresuid(uid_, uid_, uid_) != 0))
        ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

std::vector<std::string> HeadlessCompositor::KWinCommand() {
    const std::string session = ProgramPath("dbus-run-session");
    if (session.empty()) {
        reason_ = "dbus-run-session is not installed";
        return {};
    }
    std::string kwin = ProgramPath("kwin_wayland");
    // Debian's binary carries a file capability, which a sandbox may refuse
    // to execute: a copy without it runs.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // A trial run tells whether the binary can be executed by that user: when execve is refused,
    // Spawn's child exits with 127. This runs before busAddress_ is set, so the trial gets no bus
    // address.
    if (RunAsUser({kwin, "--version"}, devNull) != 0) {
        const fs::path copy = fs::path(runtimeDir_) / "kwin_wayland";
        std::error_code error;
        fs::copy_file(kwin, copy, error);
        kwin = copy;
        if (error || ::chown(copy.c_str(), uid_, gid_) != 0 ||
            RunAsUser({kwin, "--version"}, devNull) != 0) {
            reason_ = "kwin_wayland cannot be executed here, nor a copy of it";
            // An empty path marks the failure, so that the descriptor is closed before the return
            // below.
            kwin.clear();
        }
    }
    if (devNull >= 0)
        ::close(devNull);
    if (kwin.empty())
        return {};
    // A bus that lets the tests' user in beside KWin's, and starts nothing.
    const std::string bus = runtimeDir_ + "/bus";
    const fs::path config = fs::path(runtimeDir_) / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path=" << bus
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                          << "<allow user=\"*\"/><allow send_destination=\"*\"/>"
                          << "<allow receive_sender=\"*\"/><allow own=\"*\"/>"
                          << "</policy></busconfig>\n";
    ::chmod(config.c_str(), 0644);
    // From here on a non-empty address marks this compositor as KWin: Screenshot chooses by it,
    // and RunAsUser hands it to the programs it starts.
    busAddress_ = "unix:path=" + bus;
    // The process started is dbus-run-session, with KWin as its child, which is why AwaitKWin has
    // to ask the bus for KWin's PID. The socket's name needs the "wayland-" prefix that
    // AwaitSockets looks for.
    return {session,
            "--config-file=" + config.string(),
            "--",
            kwin,
            "--virtual",
            "--no-lockscreen",
            "--no-global-shortcuts",
            "--socket",
            "wayland-kwin",
            "--width",
            "1280",
            "--height",
            "800"};
}

bool HeadlessCompositor::AwaitKWin() {
    ScopedVariable address("DBUS_SESSION_BUS_ADDRESS");
    // SessionBus is given only a deadline below; the address reaches it through the environment.
    address.Set(busAddress_);
    bool exited = false;
    const bool ready = AwaitWith(
        [&] {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                exited = true;
                return true;
            }
            // Each look makes a new connection, so one that failed because the bus was not ready
            // does not spoil the next.
            linux_backend::SessionBus bus(DeadlineFromNow());
            kwinPid_ = bus.ConnectionPid("org.kde.KWin").value_or(0);
            busPid_ = bus.ConnectionPid("org.freedesktop.DBus").value_or(0);
            // Both are needed: EndKWin falls back on killing the two by PID.
            return kwinPid_ > 0 && busPid_ > 0;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    if (exited) {
        pid_ = 0;
        kwinPid_ = busPid_ = 0;
    }
    return ready && !exited;
}

void HeadlessCompositor::EndKWin() {
    // dbus-run-session ends its bus once KWin, its child, has gone; both
    // are still its children, not reaped, while it runs.
    ::kill(kwinPid_, SIGTERM);
    // KWin is not the test's child and cannot be waited for here; the end of dbus-run-session
    // stands for it.
    const bool ended = Await([this] {
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == pid_;
    });
    // pid_ keeps its value in this case, so that the constructor or destructor still signals and
    // reaps dbus-run-session.
    if (!ended) {
        ::kill(kwinPid_, SIGKILL);
        ::kill(busPid_, SIGKILL);
    } else {
        pid_ = 0;
    }
    kwinPid_ = busPid_ = 0;
}

int HeadlessCompositor::RunAsUser(const std::vector<std::string>& arguments, int outputFd) const {
    // There is no PATH in here and execve does not search one, so the first argument has to be a
    // full path.
    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + runtimeDir_,
                                         "WAYLAND_DISPLAY=" + waylandSocket_};
    if (!busAddress_.empty())
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    const pid_t pid = Spawn(arguments, std::move(environment), outputFd, -1);
    int status = -1;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program that exits with 3 gives 3; one ended by a signal, or never started, gives -1,
    // which no exit status can be.
    return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HeadlessCompositor::Screenshot(const std::string& path) const {
    fs::create_directories(fs::path(path).parent_path());
    // The kind is not stored but told by what Start found: a bus address means KWin, no IPC socket
    // means weston, and what is left is sway.
    if (!busAddress_.empty())
        return KWinScreenshot(path);
    if (ipcSocket_.empty())
        return WestonScreenshot(path);
    const std::string grim = ProgramPath("grim");
    if (grim.empty())
        return false;
    // The test opens the file and grim writes to it as standard output, so the compositor's user
    // needs no right to the target folder.
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return false;
    const int status = RunAsUser({grim, "-"}, out);
    ::close(out);
    return status == 0;
}

bool HeadlessCompositor::WestonScreenshot(const std::string& path) const {
    // weston-screenshooter writes a file of its own naming into the folder
    // it runs in: the runtime folder.
    const std::string shooter = ProgramPath("weston-screenshooter");
    // The picture is looked for only after the screenshooter succeeded.
    return !shooter.empty() &&
           RunAsUser({"/bin/sh", "-c", "cd \"$XDG_RUNTIME_DIR\" && exec " + shooter}, -1) == 0 &&
           MovePictureOut("wayland-screenshot-", path);
}

bool HeadlessCompositor::KWinScreenshot(const std::string& path) const {
    return RunAsUser(
               {"/usr/bin/python3", VELLMARK_KWIN_SCREENSHOT, runtimeDir_ + "/kwin-screenshot.png"},
               -1) == 0 &&
           MovePictureOut("kwin-screenshot", path);
}

bool HeadlessCompositor::MovePictureOut(const std::string& prefix, const std::string& path) const {
    // The compositor's user writes the picture where it may: into the
    // runtime folder, which holds no other.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtimeDir_, error)) {
        const std::string file = entry.path().filename();
        if (!file.starts_with(prefix) || !file.ends_with(".png"))
            continue;
        // A copy works where the target is on another file system, and the new file belongs to the
        // test's user.
        const bool copied =
            fs::copy_file(entry.path(), path, fs::copy_options::overwrite_existing, error);
        // A picture left behind could be taken for the next one, as only the start and end of the
        // name are compared.
        fs::remove(entry.path(), error);
        return copied;
    }
    return false;
}

} // namespace vellmark::testing

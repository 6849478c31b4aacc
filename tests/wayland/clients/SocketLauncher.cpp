// SPDX-License-Identifier: MIT
// A launcher that hands a Wayland connection of its own making to the
// program it starts, as compositors and some launchers do: it connects to
// the compositor's socket ($XDG_RUNTIME_DIR/$WAYLAND_DISPLAY), starts the
// program with WAYLAND_SOCKET naming that connection, and then holds a
// connection of its own (and, with --keep, its copy of the one handed on).
//
//   vellmark-test-SocketLauncher [--keep] PROGRAM [ARGUMENTS...]
//
// Prints "launched <pid>" once the program is started, then waits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int ConnectToCompositor() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display)
        return -1;
    const std::string path =
        display[0] == '/' ? display : std::string(runtime ? runtime : "") + "/" + display;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool keep = argc > 1 && std::strcmp(argv[1], "--keep") == 0;
    first += keep ? 1 : 0;
    if (argc <= first)
        return 2;
    const int handed = ConnectToCompositor();
    if (handed < 0)
        return 3;
    const pid_t child = fork();
    if (child == 0) {
        setenv("WAYLAND_SOCKET", std::to_string(handed).c_str(), 1);
        execv(argv[first], argv + first);
        _exit(127);
    }
    if (!keep)
        close(handed);
    if (child < 0 || ConnectToCompositor() < 0)
        return 4;
    std::printf("launched %d\n", static_cast<int>(child));
    std::fflush(stdout);
    for (;;)
        pause();
}

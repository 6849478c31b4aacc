// SPDX-License-Identifier: MIT
// Maps every file of the folder that its one argument names, readable and
// executable, so that each counts as a module of its own; closes each file
// once it is mapped. Then stops itself (SIGSTOP: its parent learns that it
// is ready) and waits to be killed, or until its parent is gone.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 2)
        return 2;
    DIR* dir = ::opendir(argv[1]);
    if (dir == nullptr)
        return 3;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG)
            continue;
        const std::string path = std::string(argv[1]) + "/" + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return 4;
        void* mapped = ::mmap(nullptr, 1, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (mapped == MAP_FAILED)
            return 5;
    }
    ::closedir(dir);
    ::raise(SIGSTOP);
    for (;;)
        ::pause();
}

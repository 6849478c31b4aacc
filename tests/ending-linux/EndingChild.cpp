// SPDX-License-Identifier: MIT
// A child for the ending tests that waits until it is killed, or until the
// test that started it is gone.
//   --ignore-term   SIGTERM is ignored
//   --threads=N     N more threads wait beside the main one
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int threads = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ignore-term") == 0)
            std::signal(SIGTERM, SIG_IGN);
        else if (std::strncmp(argv[i], "--threads=", 10) == 0)
            threads = std::atoi(argv[i] + 10);
        else
            return 2;
    }
    std::vector<std::thread> waiting;
    for (int i = 0; i < threads; ++i)
        waiting.emplace_back([] {
            for (;;)
                pause();
        });
    for (;;)
        pause();
}

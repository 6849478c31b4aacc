// SPDX-License-Identifier: MIT
// A child for the ending tests that waits until it is killed, or until the
// test that started it is gone.
//   --ignore-term      SIGTERM is ignored
//   --threads=N        N more threads wait beside the main one
//   --megabytes=N      the first of them fills N megabytes of memory
//   --main-exits       the main thread exits once the others are ready,
//                      so the process runs on with its main thread a zombie
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int threads = 0;
    int megabytes = 0;
    bool mainExits = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ignore-term") == 0)
            std::signal(SIGTERM, SIG_IGN);
        else if (std::strncmp(argv[i], "--threads=", 10) == 0)
            threads = std::atoi(argv[i] + 10);
        else if (std::strncmp(argv[i], "--megabytes=", 12) == 0)
            megabytes = std::atoi(argv[i] + 12);
        else if (std::strcmp(argv[i], "--main-exits") == 0)
            mainExits = true;
        else
            return 2;
    }
    std::atomic<int> ready{0};
    std::vector<std::thread> waiting;
    for (int i = 0; i < threads; ++i)
        waiting.emplace_back([&ready, fill = i == 0 ? megabytes : 0] {
            if (fill > 0) {
                const std::size_t bytes = static_cast<std::size_t>(fill) << 20;
                char* memory = static_cast<char*>(std::malloc(bytes));
                if (memory != nullptr)
                    std::memset(memory, 1, bytes);
            }
            ++ready;
            for (;;)
                pause();
        });
    if (mainExits && threads > 0) {
        while (ready.load() < threads)
            std::this_thread::yield();
        // The other threads keep the process, and the PDEATHSIG, going.
        for (std::thread& thread : waiting)
            thread.detach();
        pthread_exit(nullptr);
    }
    for (;;)
        pause();
}

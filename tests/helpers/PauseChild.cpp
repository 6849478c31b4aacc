// SPDX-License-Identifier: MIT
// A child that does nothing until it is killed, or until the test that
// started it is gone: it must never outlive its test and hold the test
// runner's output open.
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

int main() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;)
        pause();
}

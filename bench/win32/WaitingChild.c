// SPDX-License-Identifier: MIT
/* A process that does nothing until it is ended: the population of the
   refresh benchmark. */
#include "platform/win32/WindowsApi.h"

int main(void) {
    Sleep(INFINITE);
    return 0;
}

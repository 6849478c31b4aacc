// SPDX-License-Identifier: MIT
/* The least a refresh can do on Windows, in plain C: the process services
   calls of one refresh and nothing else. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Enumerates the processes and, for each, opens it (the same access masks
   in the same order as a process record), enumerates all its modules (as
   the backend does, 32-bit ones too), reads its memory counters and closes
   it. Buffers are the caller's, made once. Gives the number of processes,
   or -1 when the enumeration fails. */
long PsapiFloorRefresh(unsigned long* ids, size_t idCapacity, void** modules,
                       size_t moduleCapacity);

#ifdef __cplusplus
}
#endif

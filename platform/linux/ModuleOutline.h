// SPDX-License-Identifier: MIT
// The modules of a process without their extents, asked of the kernel one
// executable file mapping at a time (the PROCMAP_QUERY request on the
// process's maps, Linux 6.11 and later): each file that has an executable
// mapping, named by where its first executable mapping starts, with its
// path. The kernel walks only those mappings and writes only their paths,
// a few dozen where maps would format a line for every mapping, so this
// is what an enumeration reads; where a module's base and end are asked
// for, the maps are read (ProcMaps.h).
#pragma once

#include "platform/linux/PathPool.h"
#include "platform/linux/ProcMaps.h"

#include <string>
#include <string_view>

namespace vellmark::linux_backend {

// Fills list (its extents false) from the open maps of a process; the
// executable's module, found by exePath, goes first. 0, or the errno of the
// request that failed; EAGAIN where the mappings changed during the walk.
int ReadModuleOutline(int mapsFd, std::string_view exePath, ModuleList& list, PathPool& pool,
                      std::string& nameScratch);

// Whether error tells that the kernel does not answer the request, so
// that the maps must be read instead.
bool OutlineUnsupported(int error);

} // namespace vellmark::linux_backend

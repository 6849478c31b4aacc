// SPDX-License-Identifier: MIT
// The loaded images of a process from the text of /proc/PID/maps: one
// module per file that has an executable mapping, named by where the
// first of those starts, based at the file's lowest mapped address and
// reaching to its highest mapped end.
#pragma once

#include "platform/linux/MapsPath.h"
#include "platform/linux/PathPool.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::linux_backend {

struct MapsLine {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool executable = false;
    MappedFileId file;     // inode 0 for anonymous memory or when garbled
    std::string_view path; // as shown, escapes and all; empty for anonymous memory
};

// One line without its newline; false when it is garbled.
bool ParseMapsLine(std::string_view line, MapsLine& parsed);

struct Module {
    std::uintptr_t handle = 0; // the start of the file's first executable mapping
    std::uintptr_t base = 0;
    std::uintptr_t end = 0;
    SharedPath path; // never null in a list that CollectModules made
};

// The modules of one process.
struct ModuleList {
    std::vector<Module> modules; // the executable first, then by handle
    // false for an outline, which has no bases and ends (ModuleOutline.h)
    bool extents = true;

    static std::string_view PathOf(const Module& module) {
        return module.path ? std::string_view(*module.path) : std::string_view();
    }
    // The module of that handle, in logarithmic time.
    const Module* Find(std::uintptr_t handle) const;
    void Clear() { modules.clear(); }
};

// Builds the list from the maps text, in time linear in its length (and
// a sort of the modules). Paths are the files' own names, the kernel's
// escapes undone (MapsPath.h), taken from pool. exePath is the
// executable's path as the exe link gives it; its module goes first.
// Garbled lines are skipped.
void CollectModules(std::string_view mapsText, std::string_view exePath, ModuleList& list,
                    PathPool& pool);
// The same with a pool of the list's own.
void CollectModules(std::string_view mapsText, std::string_view exePath, ModuleList& list);

// Moves the module of the executable at exePath to the front.
void PutExecutableFirst(ModuleList& list, std::string_view exePath);

// A path without the kernel's " (deleted)" mark of an unlinked file.
std::string_view WithoutDeletedMark(std::string_view path);

// The part of a path after its last '/'.
std::string_view BaseNameOf(std::string_view path);

} // namespace vellmark::linux_backend

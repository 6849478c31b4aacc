// SPDX-License-Identifier: MIT
// A whole /proc/PID/maps text, its first line taken as the executable's
// path: every module is a file with an ordered range and a path, the same
// path kept once; the executable comes first, the rest by handle, and
// each is found by its handle.
#include "platform/linux/ProcMaps.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>

using namespace vellmark::linux_backend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string exePath = input.substr(0, newline);
    const std::string maps =
        newline == std::string::npos ? std::string() : input.substr(newline + 1);

    PathPool pool;
    ModuleList list;
    CollectModules(maps, exePath, list, pool);
    bool exeFirst = false;
    for (std::size_t i = 0; i < list.modules.size(); ++i) {
        const Module& module = list.modules[i];
        FUZZ_CHECK(module.base <= module.handle && module.handle <= module.end);
        FUZZ_CHECK(module.path != nullptr);
        const std::string_view path = list.PathOf(module);
        FUZZ_CHECK(!path.empty() && path.front() == '/');
        if (i == 0)
            exeFirst = !exePath.empty() && path == exePath;
        else if (i > 1)
            FUZZ_CHECK(list.modules[i - 1].handle <= module.handle);
        else if (!exeFirst)
            FUZZ_CHECK(list.modules[0].handle <= module.handle);
        if (i > 0)
            FUZZ_CHECK(!exeFirst || path != exePath || list.PathOf(list.modules[0]) == path);
        const Module* found = list.Find(module.handle);
        FUZZ_CHECK(found && found->handle == module.handle);
    }
    // Parsing again into a used list gives the same list, with the same
    // paths from the pool.
    ModuleList again = list;
    CollectModules(maps, exePath, again, pool);
    FUZZ_CHECK(again.modules.size() == list.modules.size());
    for (std::size_t i = 0; i < list.modules.size(); ++i)
        FUZZ_CHECK(again.modules[i].path == list.modules[i].path &&
                   again.modules[i].handle == list.modules[i].handle &&
                   again.modules[i].base == list.modules[i].base);
    return 0;
}

// SPDX-License-Identifier: MIT
// The compositor's get_tree reply, which other clients' titles and IDs
// fill: any bytes are read whole or not at all, and every view read has a
// positive container ID and a PID that is 0 or positive.
#include "platform/wayland/SwayViews.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto views = vellmark::wayland::ViewsOfTree(text)) {
        for (const auto& view : *views) {
            FUZZ_CHECK(view.conId > 0);
            FUZZ_CHECK(view.pid >= 0);
        }
    }
    return 0;
}

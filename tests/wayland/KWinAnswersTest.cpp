// SPDX-License-Identifier: MIT
// KWin's listing as this program reads it, and the close script's refusal
// of any id but a window's UUID: the id is the only outside text a script
// carries.
#include "platform/wayland/KWinScripts.h"
#include "platform/wayland/KWinWindowServices.h"

#include <gtest/gtest.h>
#include <string>

namespace vellmark::wayland {
namespace {

// A well-formed id, braces included, that both tests use as the accepted case.
constexpr char kId[] = "{0123abcd-4567-89ab-cdef-0123456789ab}";

// The fields are spliced in as raw JSON after the pid, so they need at least one member and no
// comma at either end: "wayland":false gives {"id":"{0123abcd-...}","pid":4242,"wayland":false}.
std::string Entry(const std::string& fields) {
    return std::string(R"({"id":")") + kId + R"(","pid":4242,)" + fields + "}";
}

TEST(KWinAnswers, OnlyWaylandWindowsWithAUuidAndAPidAreTaken) {
    const struct {
        const char* name;
        std::string answer;
        std::size_t windows;
    } cases[] = {
        {"wayland", "[" + Entry(R"("wayland":true,"transient":true,"closeable":true)") + "]", 1},
        {"drawn by XWayland", "[" + Entry(R"("wayland":false)") + "]", 0},
        {"no Wayland flag", "[" + Entry(R"("closeable":true)") + "]", 0},
        {"id not a UUID", R"([{"id":"{0123}","pid":4242,"wayland":true}])", 0},
        {"pid of the wrong type",
         std::string(R"([{"id":")") + kId + R"(","pid":"4242","wayland":true}])", 0},
    };
    for (const auto& row : cases) {
        const auto windows = WaylandWindowsOf(row.answer);
        // A refused entry is left out of the list without failing the whole answer, so even the
        // rows expecting 0 windows must yield a list.
        ASSERT_TRUE(windows) << row.name;
        EXPECT_EQ(windows->size(), row.windows) << row.name;
    }
    // Relies on the accepted row staying first in the table.
    const auto taken = WaylandWindowsOf(cases[0].answer);
    EXPECT_EQ((*taken)[0].pid, 4242);
    EXPECT_TRUE((*taken)[0].transient);
    EXPECT_TRUE((*taken)[0].closeable);
    // An object where the array should be gives no list at all, unlike an empty one.
    EXPECT_FALSE(WaylandWindowsOf(R"({"id":1})"));
}

TEST(KWinAnswers, TheCloseScriptNamesOnlyAWindowsUuid) {
    const ScriptReply reply{":1.42", "/org/vellmark/ProcessManager/KWinScript1_1"};
    // Shows that this reply address is accepted, so the refusals below come from the id alone.
    ASSERT_TRUE(ClosingScript(kId, reply));
    // The last id has the length and braces of kId, with a quote for its final digit, so checking
    // only those would let it through.
    for (const char* id : {"", "{0123abcd-4567-89ab-cdef-0123456789ab", R"(x"); quit(); (")",
                           "{0123abcd-4567-89ab-cdef-0123456789a\"}"})
        EXPECT_FALSE(ClosingScript(id, reply)) << id;
}

} // namespace
} // namespace vellmark::wayland

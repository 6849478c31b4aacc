// SPDX-License-Identifier: MIT
// Which GNOME Shell versions the program tells how to turn the extension
// on for: those that load it in the form the package ships, as its
// metadata lists them.
#include "platform/wayland/GnomeShellWindowServices.h"
#include "platform/wayland/JsonValue.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vellmark::wayland {
namespace {

TEST(GnomeShellVersion, OnlyTheShellsThatLoadTheExtensionsFormAreTold) {
    const struct {
        const char* version;
        bool loads;
    } cases[] = {{"43.9", true},  {"44", true}, {"44.0.1", true},  {"45.1", false}, {"48.2", false},
                 {"42.9", false}, {"", false},  {"43beta", false}, {"x43", false}};
    for (const auto& row : cases)
        EXPECT_EQ(ExtensionLoadsIn(row.version), row.loads) << '"' << row.version << '"';
}

TEST(GnomeShellVersion, TheProgramKnowsTheVersionsTheMetadataLists) {
    std::ifstream file(VELLMARK_GNOME_EXTENSION "/metadata.json");
    std::stringstream text;
    text << file.rdbuf();
    const auto metadata = ParseJson(text.str());
    ASSERT_TRUE(metadata);
    const JsonValue* versions = metadata->Member("shell-version");
    ASSERT_NE(versions, nullptr);
    std::vector<std::string> listed;
    for (const JsonValue& version : versions->Items())
        listed.emplace_back(version.Text().value_or(""));
    std::vector<std::string> known;
    for (const int major : kExtensionShellVersions)
        known.push_back(std::to_string(major));
    EXPECT_EQ(listed, known);
}

} // namespace
} // namespace vellmark::wayland

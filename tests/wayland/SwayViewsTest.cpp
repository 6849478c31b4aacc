// SPDX-License-Identifier: MIT
// The compositor's replies as read: JSON of every shape, and trees whose
// fields have the wrong types.
#include "platform/wayland/SwayViews.h"

#include "platform/wayland/JsonValue.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace vellmark::wayland {
namespace {

// One row of the table below: valid says whether ParseJson must return a value for text, which is
// a std::string so that rows can be built by repetition.
struct JsonCase {
    const char* name;
    std::string text;
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup and reports a row by its name; otherwise it
// would dump the struct's bytes.
void PrintTo(const JsonCase& row, std::ostream* out) {
    *out << row.name;
}

class JsonText : public ::testing::TestWithParam<JsonCase> {};

// Looks only at whether a value came back; what the value holds is checked by the tests further
// down.
TEST_P(JsonText, IsReadWholeOrNotAtAll) {
    EXPECT_EQ(ParseJson(GetParam().text).has_value(), GetParam().valid) << GetParam().text;
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores. The two nesting rows bracket the parser's depth limit: 256 open arrays must be
// read, 100000 must be refused rather than exhaust the stack.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonText,
    ::testing::Values(
        JsonCase{"Object", R"({"a": [1, -2.5e3, true, false, null, "x"]})", true},
        JsonCase{"Empty", "", false}, JsonCase{"TrailingGarbage", "{} x", false},
        JsonCase{"TrailingComma", "[1,]", false}, JsonCase{"UnclosedString", R"(["abc)", false},
        JsonCase{"ControlInString", "[\"a\nb\"]", false}, JsonCase{"BadEscape", R"(["\q"])", false},
        JsonCase{"ShortUnicodeEscape", R"(["\u12"])", false},
        JsonCase{"LeadingZero", "[01]", false}, JsonCase{"BareMinus", "[-]", false},
        JsonCase{"DeepButAllowed", std::string(256, '[') + std::string(256, ']'), true},
        JsonCase{"TooDeep", std::string(100000, '[') + std::string(100000, ']'), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Json, EscapesBecomeUtf8AndALoneSurrogateTheReplacementCharacter) {
    const auto value = ParseJson(R"(["a\"\\\/\n\u00e9\ud83d\ude00\ud800x"])");
    ASSERT_TRUE(value);
    // The pair d83d de00 joins into U+1F600, four bytes in UTF-8. The lone d800 becomes U+FFFD (EF
    // BF BD), and the x after it must survive.
    EXPECT_EQ(value->Items().at(0).Text(), "a\"\\/\n\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDx");
}

TEST(Json, OnlyWholeNumbersWithin64BitsAreIntegers) {
    // All five are valid JSON numbers, so the array itself parses. 1e3 is whole in value but gives
    // no integer because of its exponent, and the last exceeds 9223372036854775807.
    const auto value = ParseJson("[42, -7, 1.5, 1e3, 99999999999999999999]");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Items()[0].Integer(), 42);
    EXPECT_EQ(value->Items()[1].Integer(), -7);
    for (int i : {2, 3, 4})
        EXPECT_FALSE(value->Items()[i].Integer()) << i;
}

TEST(SwayTree, ViewsComeFromEveryBranchWithTheirFields) {
    // The root and the workspace have no shell and are not listed. The view in nodes is expected
    // before the one in floating_nodes.
    const auto views = ViewsOfTree(R"({"id": 1, "type": "root", "nodes": [
        {"id": 3, "type": "workspace", "nodes": [
            {"id": 5, "type": "con", "shell": "xdg_shell", "pid": 700, "visible": true,
             "app_id": "editor", "nodes": []}],
         "floating_nodes": [
            {"id": 6, "type": "floating_con", "shell": "xwayland", "pid": 701,
             "visible": false, "app_id": null, "window": 4194305}]}]})");
    ASSERT_TRUE(views);
    ASSERT_EQ(views->size(), 2u);
    EXPECT_EQ((*views)[0].conId, 5);
    EXPECT_EQ((*views)[0].pid, 700);
    EXPECT_TRUE((*views)[0].waylandNative);
    EXPECT_TRUE((*views)[0].visible);
    EXPECT_EQ((*views)[0].appId, "editor");
    EXPECT_EQ((*views)[1].conId, 6);
    EXPECT_FALSE((*views)[1].waylandNative);
    EXPECT_FALSE((*views)[1].visible);
    EXPECT_EQ((*views)[1].appId, "");
}

TEST(SwayTree, FieldsOfTheWrongTypeCountAsAbsent) {
    // A view needs a positive integer id and a string shell, so "5", 7 and -2 drop out. Nodes 8
    // and 9 stay with defaults for their unusable fields: 4294967296 is 2^32, too large for a
    // 32-bit pid_t, and reads as 0. The floating_nodes object is no array, so 10 is not looked at.
    const auto views = ViewsOfTree(R"({"id": 1, "nodes": [
        {"id": "5", "shell": "xdg_shell", "pid": 700},
        {"id": 7, "shell": 3, "pid": 701},
        {"id": 8, "shell": "xdg_shell", "pid": "702", "visible": "yes", "app_id": 4},
        {"id": 9, "shell": "xdg_shell", "pid": 4294967296},
        {"id": -2, "shell": "xdg_shell", "pid": 703}],
        "floating_nodes": {"id": 10, "shell": "xdg_shell"}})");
    ASSERT_TRUE(views);
    ASSERT_EQ(views->size(), 2u);
    EXPECT_EQ((*views)[0].conId, 8);
    EXPECT_EQ((*views)[0].pid, 0);
    EXPECT_FALSE((*views)[0].visible);
    EXPECT_EQ((*views)[0].appId, "");
    EXPECT_EQ((*views)[1].conId, 9);
    EXPECT_EQ((*views)[1].pid, 0);
}

TEST(SwayTree, AReplyThatIsNoTreeGivesNothing) {
    // Valid JSON whose top is not an object, then an object cut short: both give an empty
    // optional, not an empty list.
    EXPECT_FALSE(ViewsOfTree("[]"));
    EXPECT_FALSE(ViewsOfTree("{\"id\": 1"));
}

} // namespace
} // namespace vellmark::wayland

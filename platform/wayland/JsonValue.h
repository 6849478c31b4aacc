// SPDX-License-Identifier: MIT
// A small JSON reader for the compositor's replies: the whole text into a
// tree of values. Text that is not JSON, or nests deeper than the limit,
// gives nothing rather than a partial tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellmark::wayland {

class JsonValue {
public:
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

    Kind kind() const { return kind_; }
    // The member of an object by name (the first of that name); null for
    // anything else.
    const JsonValue* Member(std::string_view name) const;
    // The elements of an array; empty for anything else.
    const std::vector<JsonValue>& Items() const { return items_; }
    // A number that is a whole number within 64 bits; nothing otherwise.
    std::optional<std::int64_t> Integer() const;
    // A string's text (UTF-8); nothing for anything else.
    std::optional<std::string_view> Text() const;
    // true for the literal true only.
    bool IsTrue() const { return kind_ == Kind::kBool && boolean_; }

private:
    friend class JsonParser;

    Kind kind_ = Kind::kNull;
    bool boolean_ = false;
    bool whole_ = false;
    std::int64_t integer_ = 0;
    std::string text_;
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

// Arrays and objects nested deeper than maxDepth make the text count as
// no JSON: the reader's own stack stays bounded.
std::optional<JsonValue> ParseJson(std::string_view text, int maxDepth = 256);

} // namespace vellmark::wayland

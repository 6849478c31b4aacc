// SPDX-License-Identifier: MIT
#include "platform/wayland/JsonValue.h"

#include <charconv>

namespace vellmark::wayland {

// Parses a text in one pass by recursive descent and answers typed lookups on the finished tree.
// ParseJson builds a JsonParser, whose Document reads one value and then requires the end of the
// text. Value picks a reader by the first character; arrays and objects go through Nested, which
// counts depth, and come back to Value for their contents. The readers share the cursor pos_ and
// write straight into the JsonValue they are given, so a failure leaves half-filled nodes, which
// Document drops with the tree.
const JsonValue* JsonValue::Member(std::string_view name) const {
    for (const auto& [key, value] : members_)
        if (key == name)
            return &value;
    return nullptr;
}

std::optional<std::int64_t> JsonValue::Integer() const {
    if (kind_ != Kind::kNumber || !whole_)
        return std::nullopt;
    return integer_;
}

std::optional<std::string_view> JsonValue::Text() const {
    if (kind_ != Kind::kString)
        return std::nullopt;
    // The view points into this node and lasts only as long as the node does.
    return text_;
}

// Recursive descent over the text; every failure makes the whole parse
// fail.
class JsonParser {
public:
    JsonParser(std::string_view text, int maxDepth) : text_(text), depthLeft_(maxDepth) {}

    std::optional<JsonValue> Document() {
        JsonValue value;
        if (!Value(value))
            return std::nullopt;
        SkipSpace();
        // Anything but white space after the value fails the parse: "{} x" gives nothing.
        if (pos_ != text_.size())
            return std::nullopt;
        return value;
    }

private:
    void SkipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    bool Take(char c) {
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool Literal(std::string_view word) {
        // substr shortens itself at the end of the text, so a cut-off "tru" compares unequal
        // instead of reading past the end.
        if (text_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    bool Value(JsonValue& value) {
        SkipSpace();
        if (pos_ >= text_.size())
            return false;
        switch (text_[pos_]) {
        case '{':
            return Nested(value, &JsonParser::ObjectBody);
        case '[':
            return Nested(value, &JsonParser::ArrayBody);
        case '"':
            value.kind_ = JsonValue::Kind::kString;
            return String(value.text_);
        case 't':
            value.kind_ = JsonValue::Kind::kBool;
            value.boolean_ = true;
            return Literal("true");
        case 'f':
            value.kind_ = JsonValue::Kind::kBool;
            return Literal("false");
        case 'n':
            // A new JsonValue is already kNull, so nothing needs setting.
            return Literal("null");
        default:
            return Number(value);
        }
    }

    bool Nested(JsonValue& value, bool (JsonParser::*body)(JsonValue&)) {
        // Depth is taken on entry and given back below, so siblings do not add up. With maxDepth
        // 1, "[]" passes, but the inner bracket of "[[]]" finds 0 left and fails.
        if (depthLeft_-- == 0)
            return false;
        ++pos_; // the opening bracket
        const bool ok = (this->*body)(value);
        ++depthLeft_;
        return ok;
    }

    bool ArrayBody(JsonValue& value) {
        value.kind_ = JsonValue::Kind::kArray;
        if (Take(']'))
            return true;
        // A comma must be followed by another value: in "[1,]" Value meets the closing bracket,
        // falls through to Number and fails.
        do {
            if (!Value(value.items_.emplace_back()))
                return false;
        } while (Take(','));
        return Take(']');
    }

    bool ObjectBody(JsonValue& value) {
        value.kind_ = JsonValue::Kind::kObject;
        if (Take('}'))
            return true;
        do {
            SkipSpace();
            // The reference stays valid while the member is read, since nested values grow their
            // own vectors and not this one. Duplicate names are all kept, in text order.
            auto& member = value.members_.emplace_back();
            if (pos_ >= text_.size() || text_[pos_] != '"' || !String(member.first) || !Take(':') ||
                !Value(member.second))
                return false;
        } while (Take(','));
        return Take('}');
    }

    bool Hex4(std::uint32_t& unit) {
        if (text_.size() - pos_ < 4)
            return false;
        const char* first = text_.data() + pos_;
        const auto [end, error] = std::from_chars(first, first + 4, unit, 16);
        // from_chars stops without an error at the first character that is no hex digit, so "12G4"
        // is caught only by comparing end.
        if (error != std::errc() || end != first + 4)
            return false;
        pos_ += 4;
        return true;
    }

    // The lead byte carries the top bits and each following byte six more: U+20AC is below 0x10000
    // and becomes E2 82 AC.
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // \uXXXX, with a surrogate pair as one character; a lone surrogate
    // becomes U+FFFD.
    bool Escaped(std::string& out) {
        std::uint32_t code = 0;
        if (!Hex4(code))
            return false;
        if (code >= 0xD800 && code < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
            const std::size_t mark = pos_;
            pos_ += 2;
            std::uint32_t low = 0;
            if (!Hex4(low))
                return false;
            if (low >= 0xDC00 && low < 0xE000)
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            else
                pos_ = mark;
        }
        if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD;
        AppendUtf8(out, code);
        return true;
    }

    bool String(std::string& out) {
        // Callers have already seen the quote at pos_; it is not checked again.
        ++pos_; // the opening quote
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"')
                return true;
            // JSON allows control characters in strings only as escapes. The cast keeps UTF-8
            // bytes from 0x80 up from counting as negative where char is signed.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size())
                return false;
            switch (text_[pos_++]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                if (!Escaped(out))
                    return false;
                break;
            default:
                return false;
            }
        }
        return false;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // JSON's number grammar; whole numbers that fit 64 bits keep their
    // value, others only their kind.
    bool Number(JsonValue& value) {
        const std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-')
            ++pos_;
        if (pos_ >= text_.size() || !IsDigit(text_[pos_]))
            return false;
        // A leading zero stands alone: "01" is read as 0, and the "1" left over makes the caller
        // fail.
        if (text_[pos_] == '0')
            ++pos_;
        else
            while (pos_ < text_.size() && IsDigit(text_[pos_]))
                ++pos_;
        bool whole = true;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            whole = false;
            if (++pos_ >= text_.size() || !IsDigit(text_[pos_]))
                return false;
            while (pos_ < text_.size() && IsDigit(text_[pos_]))
                ++pos_;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            whole = false;
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
                ++pos_;
            if (pos_ >= text_.size() || !IsDigit(text_[pos_]))
                return false;
            while (pos_ < text_.size() && IsDigit(text_[pos_]))
                ++pos_;
        }
        value.kind_ = JsonValue::Kind::kNumber;
        if (whole) {
            // from_chars takes the minus sign too, hence the start before it. 9223372036854775808
            // is one too large for 64 bits: whole_ stays false and Integer gives nothing, yet the
            // text still parses.
            const auto [end, error] =
                std::from_chars(text_.data() + start, text_.data() + pos_, value.integer_);
            value.whole_ = error == std::errc() && end == text_.data() + pos_;
        }
        return true;
    }

    // Only a view: strings are copied into the tree, which may therefore outlive the text.
    std::string_view text_;
    // Never passes text_.size(); the subtraction in Hex4 and the substr calls rely on that.
    std::size_t pos_ = 0;
    int depthLeft_;
};

std::optional<JsonValue> ParseJson(std::string_view text, int maxDepth) {
    return JsonParser(text, maxDepth).Document();
}

} // namespace vellmark::wayland

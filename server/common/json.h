// Reading JSON texts exactly as they were sent, and writing JSON replies.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace common {

// The deepest nesting of arrays and objects a JSON text may have.
inline constexpr int kMaxDepth = 1024;

// A member kept exactly as it was sent (any JSON value).
struct RawJSON {
  std::string text;
};

// A string member without a copy where it can be had: `view` is the string's
// content inside the text that was read when it holds no escape, else inside
// `owned`, which holds it unescaped. Valid while the text and this record live.
struct TextView {
  std::string_view view;
  std::string owned;
};

// A member kept exactly as it was sent, as a view into the text that was
// read; valid while that text lives. Empty when the member was absent.
struct RawView {
  std::string_view text;
};

// One member of a record that parseRecord fills: its name and where it goes.
struct Member {
  std::string_view name;
  std::variant<std::string*, TextView*, std::int64_t*, bool*, RawJSON*, RawView*> target;
};

// Whether the text is exactly one JSON value (RFC 8259) with white space
// around it at most: UTF-8 checked, nesting at most kMaxDepth. Every valid
// text passes, however unusual: lone surrogate escapes such as "\ud83d",
// numbers of any length or exponent (1e400, 2^70), duplicate names.
bool isJSON(std::string_view text);

// The exact text of the JSON value at the start of `text` (after white
// space), or nothing when there is none. Everything after that value is left
// out. The value is not checked here.
std::optional<std::string_view> firstValue(std::string_view text);

// The first JSON value of `text`, checked with isJSON; a view into text.
std::optional<std::string_view> parseValue(std::string_view text);

// Reads the first JSON value of `text` as an object into the members. Names
// match without regard to ASCII letter case (the last of several wins);
// members not listed are ignored; a member of another kind than its target
// fails (1.5, "5" and null are not integers, and an integer must fit in 64
// bits). A lone surrogate escape in a string read into a target becomes
// U+FFFD. False on failure; targets may then be partly filled.
bool parseRecord(std::string_view text, std::span<const Member> members);

// Reads the first JSON value of `text` as an array and hands the exact text
// of each element, in order, to `each`. False when it is not an array or
// when `each` says false, which stops the walk.
bool parseArray(std::string_view text, const std::function<bool(std::string_view)>& each);

// The exact texts of the items of the first JSON value of `text`, in order,
// when that value is a valid list (see parseValue); nothing otherwise. The
// views point into text.
std::optional<std::vector<std::string_view>> parseList(std::string_view text);

// The content of a JSON string token (quotes included, escapes as sent),
// unescaped; lone surrogate escapes become U+FFFD. The token must be valid.
std::string unescape(std::string_view token);

// Compact JSON text of a value; invalid UTF-8 in its texts is replaced, never
// thrown over.
std::string dumpJSON(const nlohmann::ordered_json& value);

}  // namespace common

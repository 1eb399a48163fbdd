// Reading JSON request bodies and writing JSON replies.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "service/http.h"

namespace service {

// The message every unreadable body gets.
inline constexpr std::string_view kBadData = "המידע שנשלח לא תקין";

// A member kept exactly as it was sent (any JSON value).
struct RawJSON {
  std::string text;
};

// One member of a record that readJSON fills: its name and where it goes.
struct Member {
  std::string_view name;
  std::variant<std::string*, std::int64_t*, bool*, RawJSON*> target;
};

// Whether two member names are the same without regard to ASCII letter
// case, the way every JSON the program reads matches its names.
bool sameName(std::string_view a, std::string_view b);

// The exact text of the JSON value at the start of `text` (after white
// space), or nothing when there is none. Everything after that value is left
// out. The value is not checked here.
std::optional<std::string_view> firstValue(std::string_view text);

// Reads the first JSON value of `text` as an object into the members. Names
// match without regard to letter case (the last of several wins); members not
// listed are ignored; a member of another kind than its target fails (1.5,
// "5" and null are not integers). On failure returns kBadData; targets may
// then be partly filled.
std::expected<void, std::string> parseRecord(std::string_view text,
                                             std::span<const Member> members);

// The exact text of the first JSON value of `text`, checked to be JSON.
std::expected<std::string, std::string> parseValue(std::string_view text);

// The same two, on a request's body (a body that cannot be read whole fails).
std::expected<void, std::string> readJSON(Request& req, std::initializer_list<Member> members);
std::expected<std::string, std::string> readValue(Request& req);

// Compact JSON text of a value; invalid UTF-8 in its texts is replaced, never
// thrown over.
std::string dumpJSON(const nlohmann::ordered_json& value);

}  // namespace service

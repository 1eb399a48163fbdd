/*
 * Cuts the first JSON value out of a text by matching brackets and quotes, then has simdjson's DOM
 * parser check that slice whole before anything is taken from it. parseValue hands the checked
 * slice back as text, while parseRecord walks it a second time with the on-demand parser and
 * writes matching members through the caller's pointers. readJSON and readValue run the same two
 * steps on a request's body, and an unreadable body gets the same kBadData as broken JSON.
 */
#include "service/json.h"

#include <simdjson.h>

namespace service {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Index just past the string that opens at text[i] (a '"'), or npos.
size_t skipString(std::string_view text, size_t i) {
  for (++i; i < text.size(); ++i) {
    // The character after a backslash is stepped over unseen, so an escaped quote does not end the
    // string.
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '"')
      return i + 1;
  }
  return std::string_view::npos;
}

// Full check of one JSON text: syntax, UTF-8, nesting.
bool valid(std::string_view text) {
  simdjson::dom::parser parser;
  // simdjson reads a little past the end of its input, so the slice is copied into a buffer with
  // room for that.
  simdjson::padded_string padded(text);
  return parser.parse(padded).error() == simdjson::SUCCESS;
}

std::string_view trimEnd(std::string_view s) {
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The exact text of an object or array, without the white space after it.
template <class Container>
simdjson::simdjson_result<std::string_view> containerText(
    simdjson::simdjson_result<Container> result) {
  Container container;
  if (auto err = std::move(result).get(container)) return err;
  std::string_view raw;
  if (auto err = container.raw_json().get(raw)) return err;
  return trimEnd(raw);
}

// The exact text of an on-demand value.
simdjson::simdjson_result<std::string_view> rawText(simdjson::ondemand::value value) {
  simdjson::ondemand::json_type type;
  if (auto err = value.type().get(type)) return err;
  if (type == simdjson::ondemand::json_type::object) return containerText(value.get_object());
  if (type == simdjson::ondemand::json_type::array) return containerText(value.get_array());
  // The raw token of a number, true, false or null can run on to the next token, so its trailing
  // white space is cut.
  return trimEnd(value.raw_json_token());
}

// Writes one value through the pointer the member holds; the pointer's type picks the overload,
// and so the JSON kind that is accepted. simdjson's get returns an error code, so a true result
// means failure.
bool fill(simdjson::ondemand::value value, const Member& m) {
  struct Visit {
    simdjson::ondemand::value& v;
    bool operator()(std::string* t) const {
      std::string_view s;
      if (v.get_string().get(s)) return false;
      *t = std::string(s);
      return true;
    }
    bool operator()(std::int64_t* t) const { return !v.get_int64().get(*t); }
    bool operator()(bool* t) const { return !v.get_bool().get(*t); }
    bool operator()(RawJSON* t) const {
      std::string_view s;
      if (rawText(v).get(s)) return false;
      t->text = std::string(s);
      return true;
    }
  };
  return std::visit(Visit{value}, m.target);
}

std::unexpected<std::string> bad() { return std::unexpected(std::string(kBadData)); }

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Unsigned, so that bytes of UTF-8 letters stay above the ASCII range and must match exactly.
    // 'D' (68) becomes 'd' (100).
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string_view> firstValue(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  if (start == text.size()) return std::nullopt;
  char c = text[start];
  size_t end = start;
  if (c == '{' || c == '[') {
    // One depth serves both kinds of bracket, so a mismatched pair such as [} still ends the slice
    // and is left for valid to refuse. Strings are skipped whole: in {"a":"}"} x the quoted brace
    // does not count, and the slice is {"a":"}"}.
    int depth = 0;
    while (end < text.size()) {
      char ch = text[end];
      if (ch == '"') {
        end = skipString(text, end);
        // An unclosed string leaves no end to find; the rest of the text is returned and fails the
        // check later.
        if (end == std::string_view::npos) return text.substr(start);
        continue;
      }
      ++end;
      if (ch == '{' || ch == '[') ++depth;
      if ((ch == '}' || ch == ']') && --depth == 0) break;
    }
  } else if (c == '"') {
    end = skipString(text, start);
    if (end == std::string_view::npos) end = text.size();
  } else {
    while (end < text.size() && !isSpace(text[end]) &&
           std::string_view(",:[]{}\"").find(text[end]) == std::string_view::npos)
      ++end;
    if (end == start) ++end;  // a lone separator: one character, never valid
  }
  return text.substr(start, end - start);
}

std::expected<std::string, std::string> parseValue(std::string_view text) {
  auto first = firstValue(text);
  if (!first || !valid(*first)) return bad();
  return std::string(*first);
}

std::expected<void, std::string> parseRecord(std::string_view text,
                                             std::span<const Member> members) {
  auto first = firstValue(text);
  // The whole slice is checked first because the on-demand parser validates only what it visits,
  // and would let errors in unlisted members pass.
  if (!first || !valid(*first)) return bad();
  // The parser and the padded copy must outlive doc, obj and each key and value, which point into
  // them.
  simdjson::ondemand::parser parser;
  simdjson::padded_string padded(*first);
  simdjson::ondemand::document doc;
  simdjson::ondemand::object obj;
  if (parser.iterate(padded).get(doc) || doc.get_object().get(obj)) return bad();
  for (auto field : obj) {
    // The key must be read before the value.
    std::string_view key;
    if (field.unescaped_key().get(key)) return bad();
    simdjson::ondemand::value value;
    if (field.value().get(value)) return bad();
    for (const Member& m : members) {
      if (!sameName(key, m.name)) continue;
      if (!fill(value, m)) return bad();
      // A key fills just the first listed member it matches; a later duplicate key in the text
      // overwrites the target.
      break;
    }
  }
  return {};
}

std::expected<void, std::string> readJSON(Request& req, std::initializer_list<Member> members) {
  const std::string* body = req.body();
  if (!body) return bad();
  return parseRecord(*body, std::span<const Member>(members.begin(), members.size()));
}

std::expected<std::string, std::string> readValue(Request& req) {
  const std::string* body = req.body();
  if (!body) return bad();
  return parseValue(*body);
}

std::string dumpJSON(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace service

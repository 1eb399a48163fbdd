// Walking the members of an object or the items of a list in a JSON text
// that has been checked to be valid, without building a tree: the site only
// ever looks at a few members and keeps the rest as bytes.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"

namespace site {

// Calls visit(name, value) for each member of the object (open '{') or item
// of the list (open '['; name empty) in valid JSON text, in order, until it
// returns false. Names are unescaped; values are their exact text. False
// when a visit was, or when the text is not of the kind asked.
template <class Visit>
bool walk(std::string_view text, char open, Visit visit) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  if (text.empty() || text[0] != open) return false;
  std::size_t at = 1;
  auto space = [&] {
    while (at < text.size() && isSpace(text[at])) ++at;
  };
  space();
  if (text[at] == (open == '{' ? '}' : ']')) return true;
  for (;;) {
    space();
    std::string name;
    if (open == '{') {
      std::string_view key = *common::firstValue(text.substr(at));
      name = common::unescape(key);
      at += key.size();
      space();
      ++at;  // the colon
      space();
    }
    std::string_view value = *common::firstValue(text.substr(at));
    at += value.size();
    if (!visit(name, value)) return false;
    space();
    if (text[at] != ',') return true;
    ++at;
  }
}

inline bool isJSONString(std::string_view v) { return !v.empty() && v[0] == '"'; }
inline bool isJSONObject(std::string_view v) { return !v.empty() && v[0] == '{'; }
inline bool isJSONList(std::string_view v) { return !v.empty() && v[0] == '['; }
inline bool isJSONNumber(std::string_view v) {
  return !v.empty() && (v[0] == '-' || (v[0] >= '0' && v[0] <= '9'));
}

}  // namespace site

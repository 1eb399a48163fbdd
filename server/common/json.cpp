/*
 * Checks JSON text and picks values out of it without building a tree. Scanner does the strict
 * grammar check, while firstValue only finds where a value ends. parseRecord and parseArray first
 * validate the whole value through parseValue, then walk it a second time with firstValue and
 * skipString, which is why that walk ignores the results of its take calls. Values are handed on
 * as views into the caller's text, so that text must outlive them; unescape makes a decoded copy
 * of a string where one is needed.
 */
#include "common/json.h"

#include <charconv>

#include "common/text.h"

namespace common {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Index just past the string that opens at text[i] (a '"'), or npos; the
// string is not checked.
size_t skipString(std::string_view text, size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '"')
      return i + 1;
  }
  return std::string_view::npos;
}

// Length of the well-formed UTF-8 sequence at text[i] (no overlong forms, no
// encoded surrogates, nothing above U+10FFFF), or 0.
size_t utf8Length(std::string_view text, size_t i) {
  auto byte = [&](size_t k) -> unsigned {
    // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end
    // of the text is refused without a separate length check.
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
  };
  auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return byte(k) >= lo && byte(k) <= hi;
  };
  unsigned c = byte(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  // The narrowed second byte holds the rules: after E0 anything below A0 would be overlong, after
  // ED anything above 9F a surrogate. F0 and F4 below are limited likewise, against overlong forms
  // and values above U+10FFFF.
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (c >= 0xE1 && c <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// A checking reader of JSON grammar over a text; each step advances `at`
// past what it read and says whether that was valid. Iterating by hand over
// the nesting would buy nothing: the depth is bounded, so the recursion is.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  size_t at = 0;

  void space() {
    while (at < text_.size() && isSpace(text_[at])) ++at;
  }
  bool done() const { return at == text_.size(); }
  bool peek(char c) const { return at < text_.size() && text_[at] == c; }
  bool take(char c) {
    if (!peek(c)) return false;
    ++at;
    return true;
  }

  // depth counts the containers already open, so an outermost object or list is checked against
  // kMaxDepth as 1. This bounds the recursion on hostile or broken nesting.
  bool value(int depth) {
    if (at >= text_.size()) return false;
    switch (text_[at]) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number();
    }
  }

  bool string() {
    if (!take('"')) return false;
    while (at < text_.size()) {
      unsigned char c = text_[at];
      if (c == '"') {
        ++at;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!escape()) return false;
        continue;
      }
      size_t n = utf8Length(text_, at);
      if (n == 0) return false;
      at += n;
    }
    return false;
  }

 private:
  bool word(std::string_view w) {
    // What follows the word is not looked at: "truex" passes here and fails in the caller, which
    // finds neither a separator nor the end.
    if (text_.substr(at, w.size()) != w) return false;
    at += w.size();
    return true;
  }

  bool digits() {
    size_t from = at;
    while (at < text_.size() && isDigit(text_[at])) ++at;
    return at > from;
  }

  bool number() {
    take('-');
    // A leading zero must stand alone before any fraction or exponent: "0.5" passes, "01" does
    // not.
    if (take('0')) {
      if (at < text_.size() && isDigit(text_[at])) return false;
    } else if (!digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    if (peek('e') || peek('E')) {
      ++at;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return true;
  }

  bool escape() {
    ++at;  // the backslash
    if (at >= text_.size()) return false;
    char c = text_[at++];
    if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos) return true;
    // Only the four hex digits are checked. A lone half of a surrogate pair therefore counts as
    // valid, and unescape deals with it.
    if (c != 'u' || at + 4 > text_.size()) return false;
    for (int k = 0; k < 4; ++k)
      if (hexDigit(text_[at++]) < 0) return false;
    return true;
  }

  bool object(int depth) {
    if (depth > kMaxDepth) return false;
    ++at;
    space();
    if (take('}')) return true;
    for (;;) {
      space();
      // After a comma a name must follow, so a trailing comma as in {"a":1,} fails here; the empty
      // object was dealt with above.
      if (!string()) return false;
      space();
      if (!take(':')) return false;
      space();
      if (!value(depth)) return false;
      space();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  bool array(int depth) {
    if (depth > kMaxDepth) return false;
    ++at;
    space();
    if (take(']')) return true;
    for (;;) {
      space();
      if (!value(depth)) return false;
      space();
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  std::string_view text_;
};

// Writes cp as one to four bytes, for instance U+20AC as E2 82 AC. Callers replace surrogates
// beforehand; they are not caught here.
void appendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The four hex digits at text[i] as a number; the token was checked.
char32_t hex4(std::string_view text, size_t i) {
  char32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v = v * 16 + static_cast<char32_t>(hexDigit(text[i + k]));
  return v;
}

// Stores raw in the member's target, the type of the target deciding what is accepted. A null fits
// only RawJSON and RawView; for the other targets it is a mismatch and gives false.
bool fill(std::string_view raw, const Member& m) {
  struct Visit {
    std::string_view raw;
    bool isString() const { return raw.starts_with('"'); }
    bool operator()(std::string* t) const {
      if (!isString()) return false;
      *t = unescape(raw);
      return true;
    }
    bool operator()(TextView* t) const {
      if (!isString()) return false;
      // Without a backslash the text between the quotes is already the value, so the view points
      // into the input and nothing is copied.
      std::string_view inside = raw.substr(1, raw.size() - 2);
      if (inside.find('\\') == std::string_view::npos) {
        t->owned.clear();
        t->view = inside;
      } else {
        t->owned = unescape(raw);
        // The view refers to owned, so it must be set after it and holds only as long as owned is
        // left unchanged.
        t->view = t->owned;
      }
      return true;
    }
    bool operator()(std::int64_t* t) const {
      // Integers only: no fraction, no exponent.
      if (raw.find_first_of(".eE") != std::string_view::npos) return false;
      // Must consume the whole token, so "null" or a string fails; a number beyond 64 bits fails
      // as out of range instead of wrapping.
      auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), *t);
      return ec == std::errc() && end == raw.data() + raw.size();
    }
    bool operator()(bool* t) const {
      if (raw != "true" && raw != "false") return false;
      *t = raw == "true";
      return true;
    }
    bool operator()(RawJSON* t) const {
      t->text = std::string(raw);
      return true;
    }
    bool operator()(RawView* t) const {
      t->text = raw;
      return true;
    }
  };
  return std::visit(Visit{raw}, m.target);
}

}  // namespace

bool isJSON(std::string_view text) {
  Scanner s(text);
  s.space();
  if (!s.value(0)) return false;
  s.space();
  return s.done();
}

// Finds the extent of the first value without checking it: a string or container that never closes
// runs to the end of the text. Nothing is returned only for empty or blank text.
std::optional<std::string_view> firstValue(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && isSpace(text[start])) ++start;
  if (start == text.size()) return std::nullopt;
  char c = text[start];
  size_t end = start;
  if (c == '{' || c == '[') {
    int depth = 0;
    while (end < text.size()) {
      char ch = text[end];
      // Strings are skipped whole, so brackets inside them do not count towards the depth.
      if (ch == '"') {
        end = skipString(text, end);
        if (end == std::string_view::npos) return text.substr(start);
        continue;
      }
      ++end;
      if (ch == '{' || ch == '[') ++depth;
      // Both kinds of bracket share one counter, so "[}" ends here as well; parseValue has isJSON
      // refuse it.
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

// Text after the first value is ignored: {"a":1} tail gives {"a":1}, where isJSON on the whole
// would say no.
std::optional<std::string_view> parseValue(std::string_view text) {
  auto first = firstValue(text);
  if (!first || !isJSON(*first)) return std::nullopt;
  return first;
}

// Members missing from the text keep what their targets held, and names nobody asked for are
// skipped. A value of the wrong type gives false, but targets filled before it stay changed.
bool parseRecord(std::string_view text, std::span<const Member> members) {
  auto first = parseValue(text);
  if (!first || !first->starts_with('{')) return false;
  // The text is valid JSON now, so the walk below only finds where each
  // member's name and value lie, without checking them a second time.
  Scanner s(*first);
  s.take('{');
  s.space();
  if (s.peek('}')) return true;
  for (;;) {
    s.space();
    size_t keyStart = s.at;
    s.at = skipString(*first, keyStart);
    std::string key = unescape(first->substr(keyStart, s.at - keyStart));
    s.space();
    s.take(':');
    s.space();
    std::string_view raw = *firstValue(first->substr(s.at));
    s.at += raw.size();
    // The first entry that matches takes the value. If the text repeats a name, each occurrence is
    // stored in turn and the last one stays.
    for (const Member& m : members) {
      if (!sameName(key, m.name)) continue;
      if (!fill(raw, m)) return false;
      break;
    }
    s.space();
    if (s.take('}')) return true;
    s.take(',');
  }
}

// False means either that the text is not a valid list or that each stopped the walk. Validation
// comes first, so each is not called at all for a broken list.
bool parseArray(std::string_view text, const std::function<bool(std::string_view)>& each) {
  auto first = parseValue(text);
  if (!first || !first->starts_with('[')) return false;
  // Valid JSON already: the walk only finds where each element lies.
  Scanner s(*first);
  s.take('[');
  s.space();
  if (s.peek(']')) return true;
  for (;;) {
    s.space();
    std::string_view raw = *firstValue(first->substr(s.at));
    s.at += raw.size();
    if (!each(raw)) return false;
    s.space();
    if (s.take(']')) return true;
    s.take(',');
  }
}

std::optional<std::vector<std::string_view>> parseList(std::string_view text) {
  std::vector<std::string_view> items;
  bool ok = parseArray(text, [&](std::string_view item) {
    items.push_back(item);
    return true;
  });
  if (!ok) return std::nullopt;
  return items;
}

std::string unescape(std::string_view token) {
  // Drops the quotes, which the token must still have. It must also have been validated: the
  // escapes below are read without checking for the end.
  std::string_view in = token.substr(1, token.size() - 2);
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    char c = in[++i];
    switch (c) {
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
      case 'u': {
        char32_t cp = hex4(in, i + 1);
        i += 4;
        bool high = cp >= 0xD800 && cp <= 0xDBFF;
        if (high && i + 6 < in.size() && in[i + 1] == '\\' && in[i + 2] == 'u') {
          char32_t low = hex4(in, i + 3);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
            appendUTF8(out, cp);
            break;
          }
        }
        // A half of a pair alone names no character.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        appendUTF8(out, cp);
        break;
      }
      default:
        out += c;
        break;  // " \ and /
    }
  }
  return out;
}

std::string dumpJSON(const nlohmann::ordered_json& value) {
  // Compact, with non-ASCII characters written as they are. The replace handler puts U+FFFD for
  // invalid UTF-8, where the default would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace common

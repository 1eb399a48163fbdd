/*
 * Gathers the problems of the two content files as lines of text, going on after a problem where
 * it can. checkContent reads each file and hands its text to checkVersion or checkAds. Both first
 * pass it through wholeObject and stop there if it fails, since the later steps rely on a valid
 * object. readMembers then files the members under their known names, and the rules are applied to
 * those raw values. The values are views into the file's text, which must therefore outlive the
 * Members that hold them.
 */
#include "makersite/check.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <set>

#include "common/files.h"
#include "common/json.h"
#include "common/text.h"
#include "makersite/record.h"
#include "makersite/walk.h"

namespace site {
namespace {

constexpr std::size_t kVersionMax = 64 << 10;
constexpr std::size_t kAdsMax = 256 << 10;
constexpr std::size_t kMaxAds = 50;

using Problems = std::vector<std::string>;

// digit tells whether the current part has a digit yet, so a dot is taken only after one, and the
// text must end on one: "1.2.1" passes with three parts, while "1..2", "1." and the empty text
// fail. Four parts are the most allowed.
bool isDottedNumbers(std::string_view v) {
  bool digit = false;
  int parts = 1;
  for (char c : v) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && digit) {
      digit = false;
      ++parts;
    } else {
      return false;
    }
  }
  return digit && parts <= 4;
}

bool isHTTPS(std::string_view v) {
  if (!v.starts_with("https://") || v.size() <= 8) return false;
  // Read as unsigned, because bytes of UTF-8 text from 0x80 up would be negative in a signed char
  // and fail the test against the space.
  for (unsigned char c : v)
    if (c <= ' ' || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\') return false;
  return true;
}

bool isDate(std::string_view v) {
  if (v.size() != 10 || v[4] != '-' || v[7] != '-') return false;
  int y = 0;
  unsigned m = 0, d = 0;
  // Reads exactly n characters: in "2026-1x-05" the month parses as 1 but stops one character
  // early, so the date is refused.
  auto num = [&](std::size_t at, std::size_t n, auto& out) {
    auto [end, ec] = std::from_chars(v.data() + at, v.data() + at + n, out);
    return ec == std::errc() && end == v.data() + at + n;
  };
  if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d)) return false;
  // The numbers may each look right and still name no day; ok() refuses 2026-02-30 and knows leap
  // years.
  return std::chrono::year_month_day{std::chrono::year(y), std::chrono::month(m),
                                     std::chrono::day(d)}
      .ok();
}

// The members of an object under the program's names: a name that matches
// one of `known` without regard to case is filed under that spelling, and
// given twice it is a problem.
struct Members {
  std::vector<std::pair<std::string, std::string_view>> list;  // known name, value
  Problems problems;
  // An empty view means the member is absent, which is unambiguous because a JSON value has at
  // least one character; an empty text still has its two quotes. Of a name given twice, the first
  // value is found.
  std::string_view find(std::string_view name) const {
    for (auto& [n, v] : list)
      if (n == name) return v;
    return {};
  }
};

// where is put before each name in a problem, such as "ads[2]." for the third announcement.
// Unknown names are problems inside an announcement, but are passed over in the version file and
// in the object around the list.
Members readMembers(std::string_view object, std::initializer_list<std::string_view> known,
                    const std::string& where, bool strangersAreProblems) {
  Members m;
  walk(object, '{', [&](const std::string& name, std::string_view value) {
    std::string_view match;
    for (auto k : known)
      if (common::sameName(name, k)) match = k;
    if (match.empty()) {
      if (strangersAreProblems)
        m.problems.push_back(where + name + ": the program knows no such member");
      return true;
    }
    if (!m.find(match).empty())
      m.problems.push_back(where + std::string(match) + ": given twice (names match without case)");
    m.list.push_back({std::string(match), value});
    return true;
  });
  return m;
}

// Also empty for an absent member or one that is not a text, so callers can test for content
// without looking at the type; textMember reports a wrong type separately.
std::string textOf(std::string_view v) { return isJSONString(v) ? common::unescape(v) : ""; }

// A text member: a problem unless absent or a string of at most max units.
void textMember(const Members& m, std::string_view name, std::size_t max, const std::string& where,
                Problems& out) {
  std::string_view v = m.find(name);
  if (v.empty()) return;
  if (!isJSONString(v))
    out.push_back(where + std::string(name) + ": must be a text");
  else if (utf16Length(v) > max)
    out.push_back(where + std::string(name) + ": longer than " + std::to_string(max) +
                  " characters");
}

// Reads the whole text as one JSON object, or says why not.
bool wholeObject(std::string_view text, std::size_t max, Problems& out) {
  // The size is tested first, so that an oversized text is not parsed at all. A text of exactly
  // max bytes still passes.
  if (text.size() > max) {
    out.push_back("larger than " + std::to_string(max / 1024) + " KiB");
    return false;
  }
  if (!common::isJSON(text)) {
    out.push_back("not valid JSON as a whole (nothing may follow the value)");
    return false;
  }
  // Text that passed isJSON holds a value, so the result is used without a test.
  auto first = common::firstValue(text);
  if (!isJSONObject(*first)) {
    out.push_back("must be a JSON object");
    return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  auto first = common::firstValue(text);
  return first ? *first : text;
}

// The id as the program keeps it, or a problem.
std::optional<std::string> adId(std::string_view v, const std::string& where, Problems& out) {
  std::string id;
  if (isJSONString(v)) {
    // Blanks around the id are cut before the length is tested, so an id of spaces alone counts as
    // empty and " a1 " is the same id as "a1".
    id = textOf(v);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!id.empty() && blank(id.front())) id.erase(id.begin());
    while (!id.empty() && blank(id.back())) id.pop_back();
  } else if (isJSONNumber(v)) {
    double d = 0;
    // A number such as 1e999 does not fit a double and is refused here, which also keeps
    // infinities away from numberId.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    if (ec != std::errc() || !std::isfinite(d)) {
      out.push_back(where + "id: a number too large");
      return std::nullopt;
    }
    id = numberId(d);
  } else {
    out.push_back(where + "id: must be a text or a number");
    return std::nullopt;
  }
  if (id.empty() || id.size() > 79) {
    out.push_back(where + "id: must be 1 to 79 bytes long");
    return std::nullopt;
  }
  return id;
}

// ids is shared by the announcements of one checkAds call and grows with each usable id, so of two
// equal ids the later one is reported.
void checkAd(std::string_view ad, const std::string& where, std::set<std::string>& ids,
             Problems& out) {
  if (!isJSONObject(ad)) {
    out.push_back(where + " must be an object");
    return;
  }
  std::string at = where + ".";
  Members m = readMembers(ad, {"id", "title", "body", "text", "link", "linkText", "label", "until"},
                          at, true);
  out.insert(out.end(), m.problems.begin(), m.problems.end());
  std::string_view id = m.find("id");
  // Ids are compared in the form adId returns, so the number 1 and the text "1" clash, as do
  // 1000000 and "1e+06".
  if (id.empty()) {
    out.push_back(at + "id: missing (without one a closed announcement comes back when edited)");
  } else if (auto text = adId(id, at, out); text && !ids.insert(*text).second) {
    out.push_back(at + "id: \"" + *text + "\" is used by another announcement");
  }
  textMember(m, "title", 120, at, out);
  textMember(m, "body", 1000, at, out);
  textMember(m, "text", 1000, at, out);
  textMember(m, "link", 2000, at, out);
  textMember(m, "linkText", 40, at, out);
  textMember(m, "label", 40, at, out);
  textMember(m, "until", 10, at, out);
  if (textOf(m.find("title")).empty() && textOf(m.find("body")).empty() &&
      textOf(m.find("text")).empty())
    out.push_back(at + "title, body, text: all empty, so the program shows nothing");
  // An empty link or until is allowed. One of a wrong type also reads as empty here, so it is
  // reported once, by textMember.
  std::string link = textOf(m.find("link"));
  if (!link.empty() && !isHTTPS(link)) out.push_back(at + "link: must be an https:// address");
  std::string until = textOf(m.find("until"));
  if (!until.empty() && !isDate(until)) out.push_back(at + "until: must be a date YYYY-MM-DD");
}

}  // namespace

// Takes the shortest digits in scientific form first and lets their exponent choose the layout:
// 123456 has exponent 5 and stays "123456", 1000000 becomes "1e+06", 0.0001 stays "0.0001" and
// 0.00001 becomes "1e-05". The value must be finite, or there is no exponent to read.
std::string numberId(double value) {
  // Negative zero compares equal to 0 as well, so it does not come out as "-0".
  if (value == 0) return "0";
  char sci[64];
  auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  std::string_view s(sci, static_cast<std::size_t>(r.ptr - sci));
  auto e = s.find('e');
  int exp = std::stoi(std::string(s.substr(e + 1)));
  if (exp < -4 || exp >= 6) {
    // The same digits, with an exponent of at least two digits: 1e+06.
    std::string out(s.substr(0, e));
    out += exp < 0 ? "e-" : "e+";
    std::string digits = std::to_string(std::abs(exp));
    if (digits.size() < 2) digits = "0" + digits;
    return out + digits;
  }
  char fixed[64];
  auto f = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed);
  return std::string(fixed, f.ptr);
}

std::vector<std::string> checkVersion(std::string_view text) {
  Problems out;
  if (!wholeObject(text, kVersionMax, out)) return out;
  // trimmed drops the white space around the object, so that walk starts at its brace.
  Members m = readMembers(trimmed(text), {"version", "url", "notes"}, "", false);
  out = m.problems;
  std::string_view version = m.find("version");
  if (!isJSONString(version) || !isDottedNumbers(textOf(version)))
    out.push_back("version: must be a text of dotted numbers, such as \"1.2.1\"");
  std::string_view url = m.find("url");
  if (!isJSONString(url) || !isHTTPS(textOf(url)))
    out.push_back("url: must be an https:// address");
  textMember(m, "notes", 500, "", out);
  return out;
}

std::vector<std::string> checkAds(std::string_view text) {
  Problems out;
  if (!wholeObject(text, kAdsMax, out)) return out;
  Members m = readMembers(trimmed(text), {"ads"}, "", false);
  out = m.problems;
  std::string_view ads = m.find("ads");
  if (!isJSONList(ads)) {
    out.push_back("ads: must be a list of announcements");
    return out;
  }
  std::set<std::string> ids;
  std::size_t n = 0;
  walk(ads, '[', [&](const std::string&, std::string_view ad) {
    checkAd(ad, "ads[" + std::to_string(n) + "]", ids, out);
    // Counts from 0 and goes on past the limit, so announcements after the fiftieth are still
    // checked and the excess is reported once, at the end.
    ++n;
    return true;
  });
  if (n > kMaxAds) out.push_back("ads: more than " + std::to_string(kMaxAds) + " announcements");
  return out;
}

std::vector<std::string> checkContent(const std::filesystem::path& dir) {
  Problems out;
  // A file that cannot be read adds one problem and does not keep the other from being checked.
  auto one = [&](std::string_view name, auto check) {
    auto text = common::readFile(dir / name);
    if (!text) {
      out.push_back(std::string(name) + ": cannot be read");
      return;
    }
    for (auto& p : check(*text)) out.push_back(std::string(name) + ": " + p);
  };
  one(kVersionFile, checkVersion);
  one(kAdsFile, checkAds);
  return out;
}

}  // namespace site

/*
 * Answers a request for a file with caching headers and a FileBody naming the stretch to send; the
 * content itself is not read here. sendFile derives an entity tag and a date from the file's size
 * and modification time, then settles the outcome in a fixed order: 404, 304, 416, and last 206 or
 * 200. A range is parsed only after the conditional headers have failed to give a 304 and If-Range
 * has let it through. The date functions are a pair, so a date sent as Last-Modified can be
 * compared when a client returns it.
 */
#include "http/sendfile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>

#include "common/text.h"

namespace http {
namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Indexed by weekday number with Sunday as 0. Both tables are printed through data(), which works
// because each view spans a whole null-terminated literal.
constexpr std::string_view kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A run of digits that makes the whole text, or nothing (overflow included).
std::optional<std::uint64_t> number(std::string_view s) {
  std::uint64_t n = 0;
  // For an unsigned type from_chars accepts no sign and no leading space, so "-5", "+5" and empty
  // text all give nothing.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// Two digits at s[i], or -1.
int twoDigits(std::string_view s, size_t i) {
  // Reads s[i + 1] unchecked; parseHTTPDate has fixed the length at 29 before it calls this.
  if (s[i] < '0' || s[i] > '9' || s[i + 1] < '0' || s[i + 1] > '9') return -1;
  return (s[i] - '0') * 10 + (s[i + 1] - '0');
}

// The opaque part of an entity tag, without the weak marker.
std::string_view opaque(std::string_view tag) {
  return tag.starts_with("W/") ? tag.substr(2) : tag;
}

// If-None-Match: "*" or a list of tags, compared without regard to weakness.
bool noneMatchHit(std::string_view header, std::string_view tag) {
  while (!header.empty()) {
    size_t comma = header.find(',');
    std::string_view item = trim(header.substr(0, comma));
    // Only the client's tag loses its weak marker, since entityTag never writes one.
    if (item == "*" || (!item.empty() && opaque(item) == tag)) return true;
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return false;
}

bool isNotModified(const Request& req, std::string_view tag, sys_seconds modified) {
  std::string_view match = req.header("If-None-Match");
  // A tag list decides alone: when it does not match, If-Modified-Since is not consulted.
  if (!match.empty()) return noneMatchHit(match, tag);
  auto since = parseHTTPDate(req.header("If-Modified-Since"));
  return since && modified <= *since;
}

// If-Range: the range counts only while the client's copy is this one, named
// by its strong tag or its exact date; otherwise the whole file is sent.
bool rangeStillApplies(const Request& req, std::string_view tag, sys_seconds modified) {
  std::string_view cond = trim(req.header("If-Range"));
  if (cond.empty()) return true;
  if (cond.starts_with('"')) return cond == tag;
  // A weak tag does not promise identical bytes, so a part could not be joined to the client's
  // copy.
  if (cond.starts_with("W/")) return false;
  auto date = parseHTTPDate(cond);
  return date && *date == modified;
}

std::string entityTag(std::uint64_t size, file_clock::time_point mtime) {
  char text[48];
  auto ns = duration_cast<nanoseconds>(mtime.time_since_epoch()).count();
  // Size 255 and a time count of 16 give "ff-10" in quotes, so a change in either number changes
  // the tag.
  std::snprintf(text, sizeof text, "\"%llx-%llx\"", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(ns));
  return text;
}

}  // namespace

// A header that is malformed or of another unit gives the default RangeAsk, the value sendFile
// starts with when no range applies.
RangeAsk parseRange(std::string_view header, std::uint64_t size) {
  header = trim(header);
  if (header.size() < 6 || !common::sameName(header.substr(0, 6), "bytes=")) return {};
  std::string_view spec = trim(header.substr(6));
  // A list of several ranges is not split up; it counts as no range.
  if (spec.find(',') != std::string_view::npos) return {};
  size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return {};
  std::string_view first = trim(spec.substr(0, dash)), last = trim(spec.substr(dash + 1));
  RangeAsk out{RangeAsk::part};
  if (first.empty()) {
    // "-N": the last N bytes.
    auto n = number(last);
    if (!n) return {};
    if (*n == 0 || size == 0) return {RangeAsk::unsatisfiable};
    // With size 1000, "-300" gives offset 700 and length 300; "-5000" is cut to the whole file,
    // offset 0.
    out.length = std::min(*n, size);
    out.offset = size - out.length;
    return out;
  }
  auto from = number(first);
  if (!from) return {};
  // The last valid position; size 0 is set apart because size - 1 would wrap around.
  std::uint64_t to = size == 0 ? 0 : size - 1;
  if (!last.empty()) {
    auto n = number(last);
    if (!n || *n < *from) return {};
    to = std::min(*n, to);
  }
  // Past this check the length is at least 1. With size 1000, "900-5000" has its end cut to 999
  // and gives length 100. An empty file ends here for every start.
  if (*from >= size) return {RangeAsk::unsatisfiable};
  out.offset = *from;
  out.length = to - *from + 1;
  return out;
}

std::string httpDate(sys_seconds time) {
  // floor, unlike a plain cast, also puts times before 1970 on the right day, keeping the clock
  // part non-negative.
  auto day = floor<days>(time);
  year_month_day date{day};
  hh_mm_ss clock{time - day};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                kDays[weekday(day).c_encoding()].data(), static_cast<unsigned>(date.day()),
                kMonths[static_cast<unsigned>(date.month()) - 1].data(),
                static_cast<int>(date.year()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::optional<sys_seconds> parseHTTPDate(std::string_view s) {
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  if (s.size() != 29 || s.substr(3, 2) != ", " || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' ||
      s[19] != ':' || s[22] != ':' || s.substr(25) != " GMT")
    return std::nullopt;
  // The day name must be a known one but is not compared with the date.
  if (std::ranges::find(kDays, s.substr(0, 3)) == std::end(kDays)) return std::nullopt;
  auto month = std::ranges::find(kMonths, s.substr(8, 3));
  if (month == std::end(kMonths)) return std::nullopt;
  int dd = twoDigits(s, 5), y1 = twoDigits(s, 12), y2 = twoDigits(s, 14);
  int hh = twoDigits(s, 17), mm = twoDigits(s, 20), ss = twoDigits(s, 23);
  // The day's upper bound is left to date.ok(), which knows month lengths and leap years. Second
  // 60 is accepted for leap seconds and rolls over: 23:59:60 becomes 00:00:00 of the next day.
  if (dd < 0 || y1 < 0 || y2 < 0 || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 60)
    return std::nullopt;
  auto monthIndex = static_cast<unsigned>(month - std::begin(kMonths)) + 1;
  year_month_day date{std::chrono::year(y1 * 100 + y2), std::chrono::month(monthIndex),
                      std::chrono::day(static_cast<unsigned>(dd))};
  if (!date.ok()) return std::nullopt;
  return sys_days(date) + hours(hh) + minutes(mm) + seconds(ss);
}

Reply sendFile(const Request& req, const fs::path& path, std::string_view contentType,
               const std::vector<Header>& extra) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return notFound();
  std::uint64_t size = fs::file_size(path, ec);
  if (ec) return notFound();
  auto mtime = fs::last_write_time(path, ec);
  if (ec) return notFound();
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  if (!*file) return notFound();

  // HTTP dates carry whole seconds; with the fraction kept, the file would look newer than the
  // very date sent for it.
  auto modified = floor<seconds>(file_clock::to_sys(mtime));
  std::string tag = entityTag(size, mtime);
  Reply rep;
  rep.headers = extra;
  rep.headers.push_back({"ETag", tag});
  rep.headers.push_back({"Last-Modified", httpDate(modified)});
  // Other methods skip the conditions and the range and get the whole file.
  bool plain = req.method == "GET" || req.method == "HEAD";
  if (plain && isNotModified(req, tag, modified)) {
    rep.status = 304;
    return rep;
  }
  RangeAsk ask;
  std::string_view range = req.header("Range");
  if (plain && !range.empty() && rangeStillApplies(req, tag, modified))
    ask = parseRange(range, size);
  if (ask.kind == RangeAsk::unsatisfiable) {
    Reply bad = plainText(416, "416 requested range not satisfiable");
    // The tag, date and extra headers go along with the error text's own headers.
    bad.headers.insert(bad.headers.end(), rep.headers.begin(), rep.headers.end());
    bad.headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
    return bad;
  }
  rep.headers.push_back({"Content-Type", std::string(contentType)});
  rep.headers.push_back({"Accept-Ranges", "bytes"});
  if (ask.kind == RangeAsk::part) {
    rep.status = 206;
    // The end position is inclusive: offset 700 and length 300 of 1000 give "bytes 700-999/1000".
    rep.headers.push_back({"Content-Range", "bytes " + std::to_string(ask.offset) + "-" +
                                                std::to_string(ask.offset + ask.length - 1) + "/" +
                                                std::to_string(size)});
    // The shared pointer keeps the stream open after this function returns, until the body has
    // been sent.
    rep.file = FileBody{file, ask.offset, ask.length};
  } else {
    rep.file = FileBody{file, 0, size};
  }
  return rep;
}

}  // namespace http

/*
 * Fetches the version file and the announcement file, merges them and writes the reply for the
 * page. newsRoute asks the shared NewsCache, whose get() returns the stored News or runs getJSON
 * twice and hands both results to mergeNews; newsJSON then drops the closed announcements. A file
 * that failed travels as an empty optional, so the other file's part still reaches the page. The
 * stored News is already filtered by date, but not by what the user has closed.
 */
#include "site/news.h"

#include <charconv>
#include <cstdio>

#include "common/json.h"
#include "platform/platform.h"
#include "shell/identity.h"

namespace site {
namespace {

using namespace std::chrono_literals;

// Applies to each file separately. get() fetches the two in turn, so a refresh can hold the
// cache's lock for about 16 seconds.
constexpr auto kFileLimit = 8s;
constexpr std::size_t kFileMax = 1 << 20;
constexpr auto kFresh = 30min;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool isHTTPS(std::string_view url) { return url.starts_with("https://"); }

// The nth dot-separated component's leading digits without leading zeros;
// empty for none, which counts as 0.
std::string_view number(std::string_view version, int n) {
  // Skips n dots, then takes the digits: in "1.05.3" component 1 is "05" and gives "5", while
  // component 3 does not exist and gives an empty text.
  for (int i = 0; i < n; ++i) {
    size_t dot = version.find('.');
    if (dot == std::string_view::npos) return {};
    version.remove_prefix(dot + 1);
  }
  size_t end = 0;
  while (end < version.size() && version[end] >= '0' && version[end] <= '9') ++end;
  std::string_view digits = version.substr(0, end);
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// A string member's text: empty when absent or null, nothing when the
// member is of another kind.
std::optional<std::string> textOf(const common::RawJSON& raw) {
  if (raw.text.empty() || raw.text == "null") return std::string();
  if (!raw.text.starts_with('"')) return std::nullopt;
  return common::unescape(raw.text);
}

// One announcement of the file, or nothing when it is not an object or a
// member has the wrong kind. A null stands for an empty announcement.
std::optional<NewsAd> decodeAd(std::string_view raw) {
  if (raw == "null") return NewsAd{};
  common::RawJSON id, title, body, text, link, linkText, label, until;
  const common::Member members[] = {{"id", &id},       {"title", &title}, {"body", &body},
                                    {"text", &text},   {"link", &link},   {"linkText", &linkText},
                                    {"label", &label}, {"until", &until}};
  if (!common::parseRecord(raw, members)) return std::nullopt;
  auto t = textOf(title), b = textOf(body), x = textOf(text), l = textOf(link),
       lt = textOf(linkText), lb = textOf(label), u = textOf(until);
  if (!t || !b || !x || !l || !lt || !lb || !u) return std::nullopt;
  // `body` wins over `text`, and `linkText` over `label`; the second name counts only when the
  // first is absent or empty. The id is not part of the kind check above because idText accepts
  // every kind of value.
  return NewsAd{.id = idText(id.text),
                .title = *t,
                .text = b->empty() ? *x : *b,
                .link = *l,
                .label = lt->empty() ? *lb : *lt,
                .until = *u};
}

// The announcements of the file: the list `ads` of an object, or, when that
// cannot be read or is empty, the value itself as one announcement.
std::vector<NewsAd> adsOf(std::string_view raw) {
  common::RawJSON list;
  const common::Member members[] = {{"ads", &list}};
  std::vector<NewsAd> out;
  bool ok = common::parseRecord(raw, members);
  if (ok && !list.text.empty() && list.text != "null") {
    auto items = common::parseList(list.text);
    ok = items.has_value();
    // One unreadable entry stops the loop and gives up the whole list, the entries already decoded
    // included. The value itself is then tried as a single announcement.
    for (size_t i = 0; ok && i < items->size(); ++i) {
      auto ad = decodeAd((*items)[i]);
      if (ad)
        out.push_back(std::move(*ad));
      else
        ok = false;
    }
  }
  if (ok && !out.empty()) return out;
  auto one = decodeAd(raw);
  if (!one) return {};
  return {std::move(*one)};
}

// The announcements that show today, each completed and checked.
std::vector<NewsAd> shown(std::vector<NewsAd> ads, std::string_view today) {
  std::vector<NewsAd> out;
  for (NewsAd& ad : ads) {
    if (ad.title.empty() && ad.text.empty()) continue;
    // Both are YYYY-MM-DD texts, so their byte order is the dates' order; an
    // announcement stays through the whole of its last day.
    if (!ad.until.empty() && ad.until < today) continue;
    // An announcement without an id is known by its content: title "Sale" and text "Now" give
    // "Sale|Now". Since one of the two is not empty here, the id never is, and newsJSON can look
    // it up. Changing either text makes a new id, so a closed announcement shows again.
    if (ad.id.empty()) ad.id = ad.title + "|" + ad.text;
    // A link of another kind is dropped, but the announcement itself stays.
    if (!isHTTPS(ad.link)) ad.link.clear();
    out.push_back(std::move(ad));
  }
  return out;
}

std::string localToday() {
  std::chrono::year_month_day d = platform::localDate(std::chrono::system_clock::now());
  char text[16];
  // The zero padding is what lets shown() compare dates as texts: month 9 must become "09" to sort
  // before "10".
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return text;
}

}  // namespace

bool newerThan(std::string_view a, std::string_view b) {
  for (int i = 0; i < 3; ++i) {
    std::string_view x = number(a, i), y = number(b, i);
    // With leading zeros gone, more digits mean a larger number, and equal lengths sort as texts.
    // For 1.10.0 against 1.9.5 the second components are "10" and "9", so the first version is
    // newer.
    if (x.size() != y.size()) return x.size() > y.size();
    if (x != y) return x > y;
  }
  return false;
}

std::string idText(std::string_view raw) {
  if (raw.empty() || raw == "null") return {};
  if (raw.starts_with('"')) return trim(common::unescape(raw));
  if (raw.front() == '-' || (raw.front() >= '0' && raw.front() <= '9')) {
    double value;
    auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    // The whole text must be one number that fits a double. One out of range, such as 1e999, falls
    // through and keeps its JSON text as the id.
    if (ec == std::errc() && end == raw.data() + raw.size()) {
      // The shortest text that reads back as the same number, in the %g
      // style: exponent form below 1e-4 and from 1e6 on.
      char text[64];
      auto done = std::to_chars(text, text + sizeof text, value, std::chars_format::general);
      return std::string(text, done.ptr);
    }
  }
  return trim(raw);
}

std::optional<std::string> getJSON(const Fetch& fetch, const std::string& url) {
  platform::FetchAsk ask;
  ask.method = "GET";
  ask.url = url;
  ask.headers = {{"Cache-Control", "no-cache"}};
  ask.limit = kFileLimit;
  ask.maxBody = kFileMax;
  auto reply = fetch(ask);
  if (!reply || reply->status != 200) return std::nullopt;
  auto first = common::parseValue(reply->body);
  if (!first) return std::nullopt;
  return std::string(*first);
}

News mergeNews(const std::optional<std::string>& version, const std::optional<std::string>& ads,
               std::string_view today, std::string_view appVersion, std::string_view siteBase) {
  News news;
  common::RawJSON latest, url, notes;
  const common::Member members[] = {{"version", &latest}, {"url", &url}, {"notes", &notes}};
  // These stay unset when the file was not fetched or is not a record, and textOf leaves one unset
  // when its member has the wrong kind. One unset value is enough for the error below. An absent
  // member is just empty text, so a file without `version` is no error: its latest version is
  // empty, which is never newer.
  std::optional<std::string> l, u, n;
  if (version && common::parseRecord(*version, members)) {
    l = textOf(latest);
    u = textOf(url);
    n = textOf(notes);
  }
  if (l && u && n) {
    news.latest = *l;
    news.notes = *n;
    news.url = isHTTPS(*u) ? *u : std::string(siteBase);
    news.newer = newerThan(news.latest, appVersion);
  } else {
    news.error = true;
  }
  if (ads) news.ads = shown(adsOf(*ads), today);
  return news;
}

std::string newsJSON(const News& news, const std::map<std::string, bool>& seen) {
  nlohmann::ordered_json ads = nlohmann::ordered_json::array();
  for (const NewsAd& ad : news.ads) {
    // Only an entry marked true hides an announcement; an identifier listed with false still
    // shows.
    auto closed = seen.find(ad.id);
    if (closed != seen.end() && closed->second) continue;
    nlohmann::ordered_json one = {{"id", ad.id}};
    if (!ad.title.empty()) one["title"] = ad.title;
    // Written even when empty, unlike the optional members around it.
    one["text"] = ad.text;
    if (!ad.link.empty()) one["link"] = ad.link;
    if (!ad.label.empty()) one["label"] = ad.label;
    if (!ad.until.empty()) one["until"] = ad.until;
    ads.push_back(std::move(one));
  }
  nlohmann::ordered_json out = {{"latest", news.latest}, {"url", news.url}};
  if (!news.notes.empty()) out["notes"] = news.notes;
  out["newer"] = news.newer;
  out["ads"] = std::move(ads);
  if (news.error) out["error"] = true;
  return common::dumpJSON(out);
}

NewsCache::NewsCache(Fetch fetch, Clock clock, std::string appsBase, std::string slug,
                     std::string appVersion, std::string siteBase)
    : fetch_(std::move(fetch)),
      clock_(std::move(clock)),
      versionURL_(appsBase + "/" + slug + "/version.json"),
      adsURL_(appsBase + "/" + slug + "/ads.json"),
      appVersion_(std::move(appVersion)),
      siteBase_(std::move(siteBase)) {}

News NewsCache::get() {
  std::lock_guard hold(lock_);
  // at_ is empty until the first fetch, so the first call always goes to the network. The steady
  // clock keeps the age right when the system time is changed.
  if (at_ && clock_.now() - *at_ < kFresh) return news_;
  auto version = getJSON(fetch_, versionURL_);
  auto ads = getJSON(fetch_, adsURL_);
  // The date filter runs only here, so an announcement whose last day ends at midnight can remain
  // until the next refresh.
  news_ = mergeNews(version, ads, clock_.today(), appVersion_, siteBase_);
  // Taken again after the fetches, so the 30 minutes count from their end and not from their
  // start.
  at_ = clock_.now();
  return news_;
}

NewsCache& newsCache() {
  // NewsCache holds a mutex and cannot be copied or moved; returning it as a temporary builds it
  // directly in the static.
  static NewsCache cache = [] {
    const auto& id = shell::app();
    return NewsCache(platform::fetch, {std::chrono::steady_clock::now, localToday}, id.appsBase,
                     id.siteSlug, id.appVersion, id.siteBase);
  }();
  return cache;
}

Result newsRoute(http::Request&, const ReadSeen& seen) {
  News news = newsCache().get();
  // The closed announcements are read on each request, so closing one takes effect at once even
  // while the cached News is reused.
  return newsJSON(news, seen());
}

}  // namespace site

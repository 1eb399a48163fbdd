// The version and announcement files of the maker's site: fetched at most
// once every 30 minutes, merged into one reply for the page, and filtered by
// the announcements the user has closed.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"
#include "site/route.h"

namespace site {

// One announcement as the page gets it.
struct NewsAd {
  std::string id;  // never empty once the reply is built
  std::string title;
  std::string text;
  std::string link;  // an https:// address or empty
  std::string label;
  std::string until;  // YYYY-MM-DD or empty
};

// The merged reply: the newest version and the announcements to show.
struct News {
  std::string latest;
  std::string url;
  std::string notes;
  bool newer = false;
  std::vector<NewsAd> ads;
  bool error = false;  // the version file could not be had
};

// Whether version text a is newer than b: the first three dot-separated
// components compared as numbers made of their leading digits (none, or a
// missing component, counts as 0). The digits are compared as texts, so no
// length of digits overflows.
bool newerThan(std::string_view a, std::string_view b);

// The text form of an announcement's `id` member, given as its exact JSON
// text ("" when absent): empty for null; a string unescaped; a number in the
// shortest form that reads back as the same number, in exponent form when
// its decimal exponent is below -4 or 6 or more (42, 2.5, 1e+06); anything
// else as its JSON text. White space is trimmed at both ends.
std::string idText(std::string_view raw);

// GETs one JSON file with "Cache-Control: no-cache" and nothing else of the
// program's own, 8 seconds for the whole exchange: the exact text of the
// first JSON value of at most 1 MiB of its body. Nothing on a failed
// exchange, a status other than 200, or a first value that is not valid
// JSON (a value cut at 1 MiB included).
std::optional<std::string> getJSON(const Fetch& fetch, const std::string& url);

// The reply built from the two files' first values (nothing for a file that
// could not be had), today's local date as YYYY-MM-DD, this build's version
// and the site's front page (the download address when the version file
// gives no https:// one).
News mergeNews(const std::optional<std::string>& version, const std::optional<std::string>& ads,
               std::string_view today, std::string_view appVersion, std::string_view siteBase);

// The reply as the page gets it, leaving out the announcements marked true
// in `seen`; members in their fixed order, empty ones left out.
std::string newsJSON(const News& news, const std::map<std::string, bool>& seen);

// The last merged reply and when its fetch ended. get() holds the cache's
// lock through both fetches, so that callers meanwhile wait for that one
// fetch and then find the fresh reply; a reply less than 30 minutes old is
// given as it is, a failed check included.
class NewsCache {
 public:
  struct Clock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<std::string()> today;  // the local date, YYYY-MM-DD
  };
  // Where the files are: appsBase + "/" + slug + "/version.json" and
  // "/ads.json".
  NewsCache(Fetch fetch, Clock clock, std::string appsBase, std::string slug,
            std::string appVersion, std::string siteBase);

  News get();

 private:
  Fetch fetch_;
  Clock clock_;
  std::string versionURL_;
  std::string adsURL_;
  std::string appVersion_;
  std::string siteBase_;
  std::mutex lock_;
  std::optional<std::chrono::steady_clock::time_point> at_;
  News news_;
};

// The process's cache, on platform::fetch and the system's clocks, for the
// identity record's addresses. Made on first use.
NewsCache& newsCache();

// /api/news: the cached or freshly fetched reply, then, under the
// preferences' lock (taken by `seen`, never together with the cache's),
// without the closed announcements. Never fails.
Result newsRoute(http::Request& req, const ReadSeen& seen);

}  // namespace site

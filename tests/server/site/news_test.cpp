// The version and announcement files: how versions compare, how an
// announcement's id is written, how the files become the page's reply, how
// one file is fetched (against a scripted peer), and the cache in front of
// both (on a clock the test moves).
#include "site/news.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fetch_cases.h"
#include "peer.h"

namespace {

using namespace std::chrono_literals;
using fetchcases::reply;
using platform::FetchAsk;
using platform::FetchReply;

TEST(NewerThan, Cases) {
  struct {
    const char* a;
    const char* b;
    bool newer;
  } cases[] = {
      {"1.2.10", "1.2.9", true},
      {"1.2.9", "1.2.10", false},
      {"1.3", "1.2.1", true},
      {"1.2.1.5", "1.2.1", false},
      {"1.2.1", "1.2.1", false},
      {"2.0-beta", "1.9", true},
      {"2.0-beta", "2.0", false},
      {"2.0", "2.0-beta", false},
      {"v2.0", "1.0", false},
      {"1.0", "v2.0", true},
      {"", "0.0.0", false},
      {"0.0.1", "", true},
      {"1..2", "1.0.1", true},
      {"01.2", "1.2", false},
      {"1.02", "1.1", true},
      // Digits are compared as texts: no length overflows.
      {"99999999999999999999", "99999999999999999998", true},
      {"99999999999999999999", "100000000000000000000", false},
      {"1.99999999999999999999999", "1.100", true},
      {"0000000000000000000000001", "1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(site::newerThan(c.a, c.b), c.newer) << c.a << " " << c.b;
}

TEST(IdText, TheKeysThatSeenKeeps) {
  struct {
    const char* raw;
    const char* text;
  } cases[] = {
      {"", ""},
      {"null", ""},
      {R"("spring-2025")", "spring-2025"},
      {R"("  padded \t")", "padded"},
      {R"("\u05d0\n")", "\xD7\x90"},
      {"42", "42"},
      {"-7", "-7"},
      {"2.5", "2.5"},
      {"1000000", "1e+06"},
      {"1234567", "1.234567e+06"},
      {"999999", "999999"},
      {"100000", "100000"},
      {"0.0001", "0.0001"},
      {"0.00001", "1e-05"},
      {"0.000123", "0.000123"},
      {"1E2", "100"},
      {"1.50E+3", "1500"},
      {"0.1", "0.1"},
      {"12345678901234567890", "1.2345678901234567e+19"},
      {"true", "true"},
      {R"({"a":1})", R"({"a":1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(site::idText(c.raw), c.text) << c.raw;
}

const char* kToday = "2025-06-18";

site::News merge(std::optional<std::string> version, std::optional<std::string> ads) {
  return site::mergeNews(version, ads, kToday, "1.2.1", "https://pardelo.org/");
}

TEST(MergeNews, TheVersionFile) {
  struct {
    std::optional<std::string> file;
    const char* latest;
    const char* url;
    const char* notes;
    bool newer;
    bool error;
  } cases[] = {
      {R"({"version":"1.3.0","url":"https://pardelo.org/get","notes":"חדש"})", "1.3.0",
       "https://pardelo.org/get", "חדש", true, false},
      {R"({"version":"1.2.1","url":"https://pardelo.org/get"})", "1.2.1", "https://pardelo.org/get",
       "", false, false},
      {R"({"VERSION":"1.2.2","Url":"http://pardelo.org/get","other":[1]})", "1.2.2",
       "https://pardelo.org/", "", true, false},
      {R"({"version":"1.2.2","url":"https:/"})", "1.2.2", "https://pardelo.org/", "", true, false},
      {R"({"version":"1.2.2","url":null})", "1.2.2", "https://pardelo.org/", "", true, false},
      {R"({})", "", "https://pardelo.org/", "", false, false},
      // A member of the wrong kind, or a file that is no object, fails the
      // whole file.
      {R"({"version":1.3})", "", "", "", false, true},
      {R"({"version":"1.3","notes":["x"]})", "", "", "", false, true},
      {R"(["1.3"])", "", "", "", false, true},
      {std::nullopt, "", "", "", false, true},
  };
  for (const auto& c : cases) {
    site::News n = merge(c.file, std::nullopt);
    std::string what = c.file.value_or("(none)");
    EXPECT_EQ(n.latest, c.latest) << what;
    EXPECT_EQ(n.url, c.url) << what;
    EXPECT_EQ(n.notes, c.notes) << what;
    EXPECT_EQ(n.newer, c.newer) << what;
    EXPECT_EQ(n.error, c.error) << what;
    EXPECT_TRUE(n.ads.empty()) << what;
  }
}

// The announcements as "id=… title=… text=… link=… label=… until=…;" for
// each, members left out when empty.
std::string shownAds(const std::optional<std::string>& file) {
  std::string out;
  for (const auto& a : merge(R"({"version":"1.2.1"})", file).ads) {
    out += "id=" + a.id;
    for (auto [name, value] : {std::pair{" title=", &a.title},
                               {" text=", &a.text},
                               {" link=", &a.link},
                               {" label=", &a.label},
                               {" until=", &a.until}})
      if (!value->empty()) out += name + *value;
    out += ";";
  }
  return out;
}

TEST(MergeNews, TheAnnouncementsFile) {
  struct {
    const char* file;
    const char* ads;
  } cases[] = {
      {R"({"ads":[{"id":"a","title":"T","body":"A","text":"B"},{"id":7,"text":"B"}]})",
       "id=a title=T text=A;id=7 text=B;"},
      // body is preferred; linkText over label.
      {R"({"ads":[{"id":"a","body":"","text":"B","link":"https://x.org","linkText":"","label":"L"}]})",
       "id=a text=B link=https://x.org label=L;"},
      {R"({"ads":[{"id":"a","text":"B","link":"https://x.org","linkText":"LT","label":"L"}]})",
       "id=a text=B link=https://x.org label=LT;"},
      // No id: title|text. A link that is not https is dropped, its label kept.
      {R"({"ads":[{"title":"T","text":"X","link":"http://x.org","label":"L"}]})",
       "id=T|X title=T text=X label=L;"},
      {R"({"ads":[{"id":"  ","title":"T","text":"X","link":"javascript:void"}]})",
       "id=T|X title=T text=X;"},
      {R"({"ads":[{"id":null,"text":"X","link":"https:/x"}]})", "id=|X text=X;"},
      // Nothing to show is dropped; so is what ended before today.
      {R"({"ads":[{"id":"e"},{"id":"old","text":"x","until":"2025-06-17"},)"
       R"({"id":"now","text":"x","until":"2025-06-18"},{"id":"far","text":"x","until":"2099-1-1"}]})",
       "id=now text=x until=2025-06-18;id=far text=x until=2099-1-1;"},
      // One announcement by itself.
      {R"({"id":1000000,"title":"T"})", "id=1e+06 title=T;"},
      // An empty list, or a list with a member of the wrong kind anywhere,
      // falls back to reading the whole as one announcement.
      {R"({"ads":[],"title":"T"})", "id=T| title=T;"},
      {R"({"ads":[]})", ""},
      {R"({"ads":[{"id":"a","text":"x"},{"id":"b","text":5}],"title":"whole"})",
       "id=whole| title=whole;"},
      {R"({"ads":[{"id":"a","text":"x"},"b"],"text":"whole"})", "id=|whole text=whole;"},
      {R"({"ads":{"id":"a","text":"x"}})", ""},
      {R"({"ads":null,"id":"z","text":"x"})", "id=z text=x;"},
      {R"({"ads":[null,{"id":"b","text":"x"}]})", "id=b text=x;"},
      // A member of the wrong kind in the one announcement: none at all.
      {R"({"id":"a","text":["x"]})", ""},
      {R"([{"id":"a","text":"x"}])", ""},
      {R"("text")", ""},
      {R"({"Ads":[{"ID":"a","TEXT":"x"}]})", "id=a text=x;"},
  };
  for (const auto& c : cases) EXPECT_EQ(shownAds(c.file), c.ads) << c.file;
  EXPECT_EQ(shownAds(std::nullopt), "");
}

TEST(NewsJSON, MembersInOrderEmptyOnesLeftOutClosedOnesDropped) {
  site::News n = merge(R"({"version":"1.3","url":"https://pardelo.org/get","notes":"N"})",
                       R"({"ads":[{"id":"a","title":"T","text":"x","link":"https://l.org",
                          "label":"L","until":"2099-01-01"},{"id":"b","text":"<y>"},{"id":"c","text":"z"}]})");
  EXPECT_EQ(
      site::newsJSON(n, {}),
      R"({"latest":"1.3","url":"https://pardelo.org/get","notes":"N","newer":true,"ads":[)"
      R"({"id":"a","title":"T","text":"x","link":"https://l.org","label":"L","until":"2099-01-01"},)"
      R"({"id":"b","text":"<y>"},{"id":"c","text":"z"}]})");
  EXPECT_EQ(site::newsJSON(n, {{"a", true}, {"c", false}, {"zz", true}}),
            R"({"latest":"1.3","url":"https://pardelo.org/get","notes":"N","newer":true,"ads":[)"
            R"({"id":"b","text":"<y>"},{"id":"c","text":"z"}]})");
  // Offline: error, empty texts, and a list that is there but empty.
  EXPECT_EQ(site::newsJSON(merge(std::nullopt, std::nullopt), {}),
            R"({"latest":"","url":"","newer":false,"ads":[],"error":true})");
}

// One getJSON against a peer playing `script`; gives the text and the
// request as it arrived.
std::pair<std::optional<std::string>, peer::Asked> getFrom(std::vector<peer::Step> script) {
  peer::Peer p(std::move(script));
  auto text = site::getJSON(platform::fetch, p.url("/apps/drovane/version.json"));
  return {text, p.asked()};
}

TEST(GetJSON, AgainstAScriptedPeer) {
  auto [text, asked] = getFrom({{0ms, reply("200 OK", R"( {"version":"1.3"} {"x":1} trailing)")}});
  EXPECT_EQ(text, R"({"version":"1.3"})");
  EXPECT_EQ(asked.line, "GET /apps/drovane/version.json HTTP/1.1");
  std::vector<std::string> names;
  for (const auto& h : asked.headers) names.push_back(h.substr(0, h.find(':')));
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "Cache-Control"}));
  EXPECT_EQ(asked.header("Cache-Control"), "no-cache");
  EXPECT_TRUE(asked.body.empty());

  std::string oneMiB(1 << 20, ' ');
  struct {
    std::string reply;
    std::optional<std::string> text;
  } cases[] = {
      {reply("404 Not Found", R"({"version":"1.3"})"), std::nullopt},
      {reply("201 Created", R"({"version":"1.3"})"), std::nullopt},
      {reply("200 OK", R"({"version":)"), std::nullopt},
      {reply("200 OK", "<html>"), std::nullopt},
      {reply("200 OK", ""), std::nullopt},
      {reply("200 OK", "[1,2]"), "[1,2]"},
      // The first value ends within 1 MiB: what follows is never needed.
      {reply("200 OK", R"({"v":"x"})" + oneMiB + "tail"), R"({"v":"x"})"},
      // A value cut at 1 MiB fails.
      {reply("200 OK", R"({"v":")" + std::string(1 << 20, 'x') + R"("})"), std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = getFrom({{0ms, c.reply}}).first;
    EXPECT_EQ(got, c.text) << c.reply.substr(0, 60);
  }
}

TEST(GetJSON, ASiteThatStallsPastEightSecondsFails) {
  auto began = std::chrono::steady_clock::now();
  auto [text, asked] = getFrom({{8500ms, reply("200 OK", "{}")}});
  auto took = std::chrono::steady_clock::now() - began;
  EXPECT_TRUE(asked.came);
  EXPECT_FALSE(text);
  EXPECT_GE(took, 8s);
  // Within the limit the file is read.
  EXPECT_EQ(getFrom({{7000ms, reply("200 OK", "{}")}}).first, "{}");
}

// A site behind a fetch of the test's own: each file's answer, how often
// each was asked for, and how long an exchange takes.
struct FakeSite {
  std::string ads = R"({"ads":[{"id":"a","text":"x"}]})";
  bool offline = false;
  std::chrono::milliseconds delay{0};
  std::atomic<int> versions = 0, adFiles = 0;

  site::Fetch fetch() {
    return [this](const FetchAsk& ask) -> std::expected<FetchReply, std::string> {
      std::this_thread::sleep_for(delay);
      bool isVersion = ask.url.ends_with("/version.json");
      ++(isVersion ? versions : adFiles);
      if (offline) return std::unexpected("refused");
      return FetchReply{200, isVersion ? R"({"version":"1.3"})" : ads};
    };
  }
};

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  site::NewsCache::Clock clock() {
    return {[this] { return now; }, [] { return std::string(kToday); }};
  }
};

site::NewsCache cacheOn(FakeSite& s, FakeClock& c) {
  return site::NewsCache(s.fetch(), c.clock(), "https://pardelo.org/apps", "drovane", "1.2.1",
                         "https://pardelo.org/");
}

TEST(NewsCache, OnePairOfRequestsEveryThirtyMinutes) {
  FakeSite s;
  FakeClock c;
  site::NewsCache cache = cacheOn(s, c);
  EXPECT_EQ(cache.get().ads.size(), 1u);
  EXPECT_EQ(s.versions, 1);
  EXPECT_EQ(s.adFiles, 1);
  // A changed file is not seen before the half hour is over...
  s.ads = R"({"ads":[{"id":"a","text":"x"},{"id":"b","text":"y"}]})";
  c.now += 29min + 59s;
  EXPECT_EQ(cache.get().ads.size(), 1u);
  EXPECT_EQ(s.versions, 1);
  // ...and at exactly 30 minutes both files are fetched again.
  c.now += 1s;
  EXPECT_EQ(cache.get().ads.size(), 2u);
  EXPECT_EQ(s.versions, 2);
  EXPECT_EQ(s.adFiles, 2);
}

TEST(NewsCache, AFailedCheckIsKeptToo) {
  FakeSite s;
  s.offline = true;
  FakeClock c;
  site::NewsCache cache = cacheOn(s, c);
  site::News first = cache.get();
  EXPECT_TRUE(first.error);
  EXPECT_TRUE(first.ads.empty());
  s.offline = false;
  c.now += 10min;
  EXPECT_TRUE(cache.get().error);
  EXPECT_EQ(s.versions, 1);
  EXPECT_EQ(s.adFiles, 1);
  c.now += 20min;
  EXPECT_FALSE(cache.get().error);
  EXPECT_EQ(s.versions, 2);
}

TEST(NewsCache, CallersDuringAFetchWaitForThatOne) {
  FakeSite s;
  s.delay = 150ms;
  FakeClock c;
  site::NewsCache cache = cacheOn(s, c);
  std::atomic<int> withAds = 0;
  std::vector<std::thread> callers;
  for (int i = 0; i < 12; ++i)
    callers.emplace_back([&] { withAds += cache.get().ads.size() == 1 ? 1 : 0; });
  for (auto& t : callers) t.join();
  EXPECT_EQ(withAds, 12);
  EXPECT_EQ(s.versions, 1);
  EXPECT_EQ(s.adFiles, 1);
}

TEST(NewsCache, TheFilesItAsksFor) {
  std::vector<std::string> asked;
  FakeClock c;
  site::NewsCache cache(
      [&](const FetchAsk& ask) -> std::expected<FetchReply, std::string> {
        asked.push_back(ask.method + " " + ask.url + " " + std::to_string(ask.limit.count()) + " " +
                        std::to_string(ask.maxBody));
        return std::unexpected("offline");
      },
      c.clock(), "https://pardelo.org/apps", "drovane", "1.2.1", "https://pardelo.org/");
  cache.get();
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "GET https://pardelo.org/apps/drovane/version.json 8000 1048576",
                       "GET https://pardelo.org/apps/drovane/ads.json 8000 1048576"}));
}

}  // namespace

// The preferences file: its reading rules and its written form.
#include "service/prefs.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

// Each member is read on its own, so one of the wrong kind does not spoil the others:
// "accepted":"yes" stays false while seen is still filled, and in seen the entry "x":1 is dropped
// but "y" kept. Member names match in any case. Text that is no JSON object gives the defaults.
TEST(Prefs, ReadingKeepsDefaultsForWhatCannotBeRead) {
  using Seen = std::map<std::string, bool>;
  struct {
    const char* text;
    bool accepted;
    Seen seen;
  } cases[] = {
      {R"({"accepted":true,"seen":{"b":true,"a":false}})", true, {{"a", false}, {"b", true}}},
      {R"({"ACCEPTED":true,"Seen":{"x":true}})", true, {{"x", true}}},
      {R"({"accepted":"yes","seen":{"x":true}})", false, {{"x", true}}},
      {R"({"accepted":true,"seen":["x"]})", true, {}},
      {R"({"accepted":true,"seen":{"x":1,"y":true}})", true, {{"y", true}}},
      {R"(not json)", false, {}},
      {R"([true])", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    service::Prefs p = service::parsePrefs(c.text);
    EXPECT_EQ(p.accepted, c.accepted) << c.text;
    EXPECT_EQ(p.seen, c.seen) << c.text;
  }
}

TEST(Prefs, FileTextIsIndentedByOneSpaceWithSortedSeen) {
  // An empty seen is left out of the text altogether.
  EXPECT_EQ(service::prefsText({}), "{\n \"accepted\": false\n}");
  // The Hebrew key is written last, as its UTF-8 bytes sort above the ASCII letters.
  service::Prefs p{true, {{"zeta", true}, {"alpha", true}, {"מודעה", false}}};
  EXPECT_EQ(service::prefsText(p),
            "{\n \"accepted\": true,\n \"seen\": {\n  \"alpha\": true,\n  \"zeta\": true,\n"
            "  \"מודעה\": false\n }\n}");
  service::Prefs back = service::parsePrefs(service::prefsText(p));
  EXPECT_EQ(back.accepted, p.accepted);
  EXPECT_EQ(back.seen, p.seen);
}

}  // namespace

namespace {

class AdSeen : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    // Preferences are looked up under this folder, so each test reads and writes a file of its own
    // instead of the user's.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }

  std::string post(const std::string& body) {
    http::Request req;
    req.method = "POST";
    req.readBody = [body](std::string& out) {
      out = body;
      return true;
    };
    auto r = service::adSeenRoute(req);
    return r ? "ok" : r.error();
  }

  service::Prefs prefs() {
    std::lock_guard lock(service::prefsLock());
    return service::loadPrefs();
  }
};

TEST_F(AdSeen, RecordsEachClosedAnnouncementOnceAndKeepsTheRest) {
  {
    // The inner scope gives the lock back before the first post.
    std::lock_guard lock(service::prefsLock());
    ASSERT_TRUE(service::savePrefs({true, {{"old", true}}}));
  }
  const std::string longest(79, 'x'), tooLong(80, 'x');
  // All six bodies are answered "ok", yet only three new entries result: "spring" arrives twice,
  // the second time under "ID", and the 80-character and empty ids are passed over without an
  // error. An id of 79 characters is the longest recorded.
  for (const std::string& body : std::vector<std::string>{
           R"({"id":"spring"})", R"({"ID":"spring"})", R"({"id":"1e+06","other":[1]})",
           R"({"id":")" + longest + R"("})", R"({"id":")" + tooLong + R"("})", R"({"id":""})"})
    EXPECT_EQ(post(body), "ok") << body;
  service::Prefs p = prefs();
  EXPECT_TRUE(p.accepted);
  EXPECT_EQ(p.seen, (std::map<std::string, bool>{
                        {"1e+06", true}, {"old", true}, {"spring", true}, {longest, true}}));
  for (const char* bad : {"", "nope", R"({"id":5})", R"(["spring"])"})
    EXPECT_EQ(post(bad), "המידע שנשלח לא תקין") << bad;
  // Still the four entries from above: a refused body changes nothing in the file.
  EXPECT_EQ(prefs().seen.size(), 4u);
}

TEST_F(AdSeen, AFileThatCannotBeWrittenGivesTheSystemsText) {
  // A folder stands where the temporary file would be written, and its child x keeps it from being
  // removed as an empty one, so the save must fail.
  std::filesystem::create_directories(dir / "Pardelo" / "prefs.json.tmp" / "x");
  std::string error = post(R"({"id":"a"})");
  EXPECT_NE(error, "ok");
  EXPECT_FALSE(error.empty());
}

}  // namespace

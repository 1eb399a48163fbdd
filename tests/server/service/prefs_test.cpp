// The preferences file: its reading rules and its written form.
#include "service/prefs.h"

#include <gtest/gtest.h>

namespace {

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
  EXPECT_EQ(service::prefsText({}), "{\n \"accepted\": false\n}");
  service::Prefs p{true, {{"zeta", true}, {"alpha", true}, {"מודעה", false}}};
  EXPECT_EQ(service::prefsText(p),
            "{\n \"accepted\": true,\n \"seen\": {\n  \"alpha\": true,\n  \"zeta\": true,\n"
            "  \"מודעה\": false\n }\n}");
  service::Prefs back = service::parsePrefs(service::prefsText(p));
  EXPECT_EQ(back.accepted, p.accepted);
  EXPECT_EQ(back.seen, p.seen);
}

}  // namespace

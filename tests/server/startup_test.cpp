// Recognising another copy of the program by its served page, and the
// command-line flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup.h"

namespace {

TEST(Recognise, ThePageMarkers) {
  struct {
    const char* page;
    bool found;
    const char* version;
    const char* token;
  } cases[] = {
      {R"(<html data-app="Pardelo" data-version="1.2.1"><script>var TOKEN = "0a9f";)", true,
       "1.2.1", "0a9f"},
      {R"(<html data-app="Pardelo">)", true, "", ""},
      {R"(<html data-app="Other" data-version="1.2.1">var TOKEN = "ab")", false, "", ""},
      {R"(<html data-app="pardelo">)", false, "", ""},
      {R"(<html data-app="Pardelo2">)", false, "", ""},
      {"<html>nothing here</html>", false, "", ""},
      {"", false, "", ""},
      // The first match of each marker counts.
      {R"(data-app="Other" data-app="Pardelo")", false, "", ""},
      {R"(data-app="Pardelo" data-version="1.0" data-version="2.0" var TOKEN = "aa" var TOKEN = "bb")",
       true, "1.0", "aa"},
      // Only the exact forms: spacing, quotes and capitals matter.
      {R"(data-app="Pardelo" data-version='1.2.1' var TOKEN="ab" var TOKEN = "AB")", true, "", ""},
      {R"(data-app="Pardelo" data-version="v1" var TOKEN = "xyz")", true, "", ""},
  };
  for (const auto& c : cases) {
    auto p = startup::recognise(c.page);
    EXPECT_EQ(p.found, c.found) << c.page;
    EXPECT_EQ(p.version, c.version) << c.page;
    EXPECT_EQ(p.token, c.token) << c.page;
  }
}

TEST(Recognise, LongPagesAreSearchedWithoutHarm) {
  // Any process may answer on the port; a marker followed by a long run of
  // letters once overflowed the stack of a pattern search.
  std::string letters(100000, 'a');
  for (const std::string& page :
       {"<html data-app=\"" + letters, "<html data-app=\"" + letters + "\">",
        "<html data-app=\"Pardelo\" data-version=\"" + std::string(100000, '1') +
            " var TOKEN = \"" + std::string(100000, 'f')}) {
    auto p = startup::recognise(page);
    EXPECT_EQ(p.version, "");
    EXPECT_EQ(p.token, "");
  }
  auto found = startup::recognise("<html data-app=\"Pardelo\" data-version=\"1.2.1\">" + letters);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.version, "1.2.1");
}

TEST(ModeOf, TheFlags) {
  using startup::Mode;
  struct {
    std::vector<std::string> args;
    Mode mode;
  } cases[] = {
      {{}, Mode::editor},
      {{"--screen"}, Mode::screen},
      {{"--quit"}, Mode::quit},
      // Anything else is ignored: a start by hand.
      {{"--Screen"}, Mode::editor},
      {{"screen"}, Mode::editor},
      {{"--screen=1"}, Mode::editor},
      {{"/screen"}, Mode::editor},
      {{"--screen", "C:\\board.nelka"}, Mode::screen},
      // The last flag counts.
      {{"--screen", "--quit"}, Mode::quit},
      {{"--quit", "--screen"}, Mode::screen},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(startup::modeOf(c.args), c.mode) << shown;
  }
}

}  // namespace

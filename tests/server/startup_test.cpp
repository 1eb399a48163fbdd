// Recognising another copy of the program by its served page, and the
// program's random names.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "shell/identity.h"
#include "shell/startup.h"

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
    auto p = shell::recognise(c.page);
    EXPECT_EQ(p.found, c.found) << c.page;
    EXPECT_EQ(p.version, c.version) << c.page;
    EXPECT_EQ(p.token, c.token) << c.page;
  }
}

TEST(Identity, TokenAndIDs) {
  const std::regex token("^[0-9a-f]{48}$");
  const std::regex id("^[0-9a-f]{20}$");
  EXPECT_TRUE(std::regex_match(shell::token(), token));
  EXPECT_EQ(shell::token(), shell::token()) << "one token per process";
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) {
    std::string x = shell::newID();
    EXPECT_TRUE(std::regex_match(x, id)) << x;
    ids.insert(x);
  }
  EXPECT_EQ(ids.size(), 1000u);
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(shell::hex(bytes, 4), "000fa5ff");
}

TEST(Identity, SameSecret) {
  EXPECT_TRUE(shell::sameSecret("abc", "abc"));
  EXPECT_TRUE(shell::sameSecret("", ""));
  EXPECT_FALSE(shell::sameSecret("abc", "abd"));
  EXPECT_FALSE(shell::sameSecret("abc", "ab"));
  EXPECT_FALSE(shell::sameSecret("ab", "abc"));
  EXPECT_FALSE(shell::sameSecret("", "a"));
  EXPECT_FALSE(shell::sameSecret(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

}  // namespace

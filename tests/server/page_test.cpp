// Filling page templates and making JSON safe inside a script element.
#include "service/page.h"

#include <gtest/gtest.h>

#include <regex>

#include "assets.h"
#include "service/base64.h"
#include "shell/identity.h"

namespace {

class Page : public ::testing::Test {
 protected:
  // Puts the assets into the shared identity before each test, through a reference so that they
  // outlast this method. The tests that fill real pages use this fixture; the ones for pure text
  // functions do without it.
  void SetUp() override {
    auto& id = shell::app();
    id.MainPage = assets::mainPage;
    id.CoreScript = assets::coreScript;
    id.Emblem = assets::emblem;
    id.Logo = assets::logo;
  }
};

TEST(ReplacePass, ScansOnceLeftToRight) {
  // The order matters: "__AB" comes last, yet wins on "__ABC__" because "__A__" does not match
  // there, which leaves "no" followed by "C__". On "___A__" nothing matches at the first
  // underscore, so it is copied and the match begins at the second.
  const service::Replacement table[] = {{"__A__", "__B__"}, {"__B__", "b"}, {"__AB", "no"}};
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"x__A__y", "x__B__y"},    // what a pass inserts is not scanned again
      {"__B____A__", "b__B__"},  // matches back to back
      {"__ABC__", "noC__"},      // the first entry that matches wins, in table order
      {"___A__", "___B__"},      // a placeholder may begin inside a run of underscores
      {"__UNKNOWN__ __", "__UNKNOWN__ __"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(service::replacePass(c.in, table), c.out) << c.in;
}

// The three are the less-than sign, U+2028 and U+2029. The greater-than sign stays, since breaking
// up "</script>" needs only its first character changed.
TEST(ScriptJSON, EscapesOnlyTheThree) {
  EXPECT_EQ(service::scriptJSON(R"({"a":"</script><b>"})"), R"({"a":"\u003c/script>\u003cb>"})");
  // U+2027 differs from the two separators only in its last UTF-8 byte, so it shows that all three
  // bytes are compared.
  EXPECT_EQ(service::scriptJSON("\"\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xA7\""),
            "\"\\u2028|\\u2029|\xE2\x80\xA7\"");
  // Escapes already in the text must not have their backslash doubled, and other non-ASCII letters
  // pass through untouched.
  EXPECT_EQ(service::scriptJSON("\"שלום\" \\u003c"), "\"שלום\" \\u003c");
}

TEST_F(Page, MainPageCarriesTheMarkersAndNoPlaceholders) {
  std::string page = service::fillPage(assets::mainPage, std::nullopt, std::nullopt);
  EXPECT_NE(page.find("data-app=\"Pardelo\""), std::string::npos);
  EXPECT_NE(page.find("data-version=\"1.2.1\""), std::string::npos);
  EXPECT_NE(page.find("var TOKEN = \"" + shell::token() + "\";"), std::string::npos);
  EXPECT_NE(page.find("<title>Melvora</title>"), std::string::npos);
  EXPECT_NE(page.find("data:image/png;base64," + service::base64Encode(assets::logo)),
            std::string::npos);
  EXPECT_NE(page.find("data:image/png;base64," + service::base64Encode(assets::emblem)),
            std::string::npos);
  EXPECT_NE(page.find("<footer class=\"sig\">"), std::string::npos);
  for (const char* p :
       {"__BASEHTML__", "__BASECSS__", "__BASEJS__", "__CORE__", "__SIG__", "__TOKEN__",
        "__EMBLEM__", "__LOGO__", "__TITLE__", "__VERSION__", "__APPID__", "__SITE__"})
    EXPECT_EQ(page.find(p), std::string::npos) << p;
  // The comparison with shell::token() would hold for a token of any shape. This one fixes the
  // shape at exactly 48 lowercase hex digits.
  EXPECT_TRUE(std::regex_search(page, std::regex(R"(var TOKEN = "[0-9a-f]{48}";)")));
}

TEST_F(Page, DataAndPartsAreInsertedOnceAndSafely) {
  const std::string tmpl = "<script>var D = __DATA__; var P = __PARTS__; __TITLE__</script>";
  // The data contains __TITLE__, which the template uses as well. Only the template's own may be
  // replaced, so filling has to be a single pass in which inserted text is not scanned again.
  std::string data = "{\"t\":\"__TOKEN__ __TITLE__ </script> \xE2\x80\xA8\"}";
  // Parts need two steps: JSON quoting turns a"b into "a\"b", and the script escape then changes
  // the less-than sign in </x>.
  std::string page = service::fillPage(tmpl, data, std::vector<std::string>{"a\"b", "</x>"});
  EXPECT_EQ(page,
            "<script>var D = {\"t\":\"__TOKEN__ __TITLE__ \\u003c/script> \\u2028\"}; "
            "var P = [\"a\\\"b\",\"\\u003c/x>\"]; Melvora</script>");
  // Absent values become the word null, so the script still parses.
  EXPECT_EQ(service::fillPage(tmpl, std::nullopt, std::nullopt),
            "<script>var D = null; var P = null; Melvora</script>");
}

TEST(Base64, RoundTripsAndRefusesBrokenText) {
  using namespace std::literals;
  // The lengths cover two, one and no padding characters. The sv suffix keeps the zero byte at the
  // end of the last input, where a plain C string would stop after two bytes.
  struct {
    std::string_view raw;
    std::string_view encoded;
  } cases[] = {{""sv, ""sv},        {"f"sv, "Zg=="sv},        {"fo"sv, "Zm8="sv},
               {"foo"sv, "Zm9v"sv}, {"foob"sv, "Zm9vYg=="sv}, {"\xff\xfe\x00"sv, "//4A"sv}};
  for (const auto& c : cases) {
    EXPECT_EQ(service::base64Encode(c.raw), c.encoded);
    EXPECT_EQ(service::base64Decode(c.encoded).value(), c.raw);
  }
  // Refused are missing or short padding, too much of it, a character outside the alphabet, and
  // padding anywhere but at the end. "Zg==Zg==" is two valid texts joined, and still broken as
  // one.
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "=Zg="})
    EXPECT_FALSE(service::base64Decode(bad)) << bad;
}

}  // namespace
